#include "contents/catalogue.h"
