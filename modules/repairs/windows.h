#pragma once
// The repair order window `outrv` and its dialogs, registered by their names.
namespace zv::repairs {

void registerEntryWindows();

}  // namespace zv::repairs
