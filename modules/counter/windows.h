#pragma once
// The front-desk counter's windows, registered by name.
namespace zv::counter {
void registerWindows();
}
