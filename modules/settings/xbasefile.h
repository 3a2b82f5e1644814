#pragma once
// The xBase table files the settings module reads and writes (address lists and
// the converted address file): the generic reader and writer of the services.
#include "services/xbase.h"

namespace zv::settings {

using xbase::readXbase;
using xbase::writeXbase;
using xbase::XbaseField;
using xbase::XbaseTable;

}  // namespace zv::settings
