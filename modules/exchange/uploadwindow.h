#pragma once
// The upload window `updsys` and its registration.

namespace zv::exchange {

void registerWindows();

}  // namespace zv::exchange
