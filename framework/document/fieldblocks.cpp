/*
 * Builds one field list by appending copies of each block.
 */
#include "framework/document/fieldblocks.h"

namespace zv::fw {

QVector<FieldSpec> joined(std::initializer_list<QVector<FieldSpec>> blocks) {
    QVector<FieldSpec> all;
    // An empty block adds nothing; repeated field names are kept.
    for (const QVector<FieldSpec>& b : blocks) all += b;
    return all;
}

}  // namespace zv::fw
