#include "screens/directory_prompt.h"
