#include "screens/title_animation.h"
