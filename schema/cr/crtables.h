#pragma once
// The tables and views of database cr, one function each; cr.cpp puts them in the
// order of creation.
#include "schema/declare.h"

namespace zv::schema::cr {

using db::TableDef;
using db::ViewDef;

TableDef wkmsg();
ViewDef wkmsg_tv();
ViewDef wkmsg_sv();

TableDef svevent();
ViewDef svevent_sv();
ViewDef svevent_tv();

}  // namespace zv::schema::cr
