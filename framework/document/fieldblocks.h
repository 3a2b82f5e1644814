#pragma once
// A window's fields declared as blocks: the field specs it writes out itself and the
// blocks a module declares once for every window that shows them (the customer's
// rows of a rental document), joined in their order, which is the order Enter and
// Tab go through them.
#include "framework/document/entryform.h"

#include <initializer_list>

namespace zv::fw {

QVector<FieldSpec> joined(std::initializer_list<QVector<FieldSpec>> blocks);

}  // namespace zv::fw
