#include "base/DefaultsStore.h"
