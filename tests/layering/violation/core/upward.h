// A core header that reaches up into services/: the layering check must refuse it.
#pragma once

#include "services/http/http_failure.h"
