#include "base/Uuid.h"
