// The AVI encoder module of the AVI maker, loaded on first use.
#pragma once

#include "tools/video/avi_module.h"

// The module's table; null after a warning box when the module cannot be loaded.
const TAviModule* AviEncoder();
