#include "reader/article_pager.h"
