#include "platform/sdl_platform.h"
