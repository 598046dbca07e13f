#include "base/Regex.h"
