// The object layer under its former name, for the files that still include it.
#pragma once

#include "object/layout.hpp"
