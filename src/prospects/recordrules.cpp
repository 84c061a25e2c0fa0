#include "prospects/recordrules.h"
