#include "random/randg.h"

#include <cmath>

double boost_power(double w, double a) { return std::pow(w, 1.0 / a); }
