// The Sun's apparent geocentric ecliptic longitude, and the moments when it reaches a given
// value: the astronomy behind the solar-term table.
//
// Times are terrestrial time (TT) as days since J2000.0 (2000-01-01 12:00 TT); the ERFA
// ephemeris behind them is valid for 1900-2100, and callers keep to those years. The
// longitude is referred to the true equinox and ecliptic of date (IAU 2006/2000A precession-
// nutation) and includes light time and annual aberration. Pure functions, safe from any
// thread. FindLongitudeTT throws std::runtime_error if the search fails to converge.
#pragma once

namespace solar_terms {

// Apparent longitude in degrees, in [0, 360).
double ApparentSolarLongitude(double tt_days_since_j2000);

// The TT moment nearest to `tt_guess` (within a few days) at which the apparent longitude
// equals `target_degrees`, to a tenth of a millisecond.
double FindLongitudeTT(double target_degrees, double tt_guess);

}  // namespace solar_terms
