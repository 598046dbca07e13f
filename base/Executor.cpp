#include "base/Executor.h"
