#pragma once
// A math header that reaches up into core: the layout check must refuse it.
#include "platform/engine/core/object.h"
