// Former place of the shared test support header; the header lives in testsupport/.
#pragma once

#include "testsupport/python.h"
