#pragma once
// The upload window `updsys`, the download window `downsys` and their registration.

namespace zv::exchange {

void registerWindows();

}  // namespace zv::exchange
