#pragma once
// The picture viewer "圖片放大檢視視窗": the picture whose path a field of the
// caller's current record holds, enlarged, with the path box bound to that field
// (typed and picked only while the caller adds or edits). Three entry points with
// their callers' argument orders:
//   showphoto (mode, field)          goodspg (field, path, mode)          photospg (mode, field, path)
// where field is "alias.field" and path the field's current path.
#include "framework/controls/pickers.h"

namespace zv::vehicles {

void registerPhotoViewers();

}  // namespace zv::vehicles
