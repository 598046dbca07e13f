#include "base/NotificationCenter.h"
