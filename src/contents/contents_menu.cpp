#include "contents/contents_menu.h"
