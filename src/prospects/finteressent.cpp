#include "prospects/finteressent.h"
