#include "apparent_sun.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace solar_terms {
namespace {

constexpr double kDegreesPerRadian = 180.0 / ERFA_DPI;
constexpr double kLightDaysPerAu = ERFA_AULT / ERFA_DAYSEC;

double Norm(const double v[3]) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Barycentric position of the Sun (au, ICRS axes) at TT `t`: Earth's barycentric position less
// its heliocentric one.
void SunBarycentric(double t, double sun[3]) {
  double pvh[2][3];
  double pvb[2][3];
  eraEpv00(ERFA_DJ00, t, pvh, pvb);
  for (int i = 0; i < 3; ++i) sun[i] = pvb[0][i] - pvh[0][i];
}

// Wraps an angle difference into (-180, 180].
double WrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

}  // namespace

double ApparentSolarLongitude(double t) {
  double earth_h[2][3];
  double earth_b[2][3];
  // Status 1 only warns of a date outside 1900-2100, which the callers' years never reach.
  eraEpv00(ERFA_DJ00, t, earth_h, earth_b);

  // We see the Sun where it was when the light left it, about 499 s earlier. The Sun's own
  // barycentric motion in that time is only some metres, so two passes settle the light time.
  double sun[3];
  double geo[3];
  double light_days = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    SunBarycentric(t - light_days, sun);
    for (int i = 0; i < 3; ++i) geo[i] = sun[i] - earth_b[0][i];
    light_days = Norm(geo) * kLightDaysPerAu;
  }
  const double distance = Norm(geo);
  double natural[3];
  for (int i = 0; i < 3; ++i) natural[i] = geo[i] / distance;

  // Annual aberration from Earth's barycentric velocity, in units of c (about 20.5").
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = earth_b[1][i] * kLightDaysPerAu;
  const double bm1 = std::sqrt(1.0 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  double proper[3];
  eraAb(natural, v, distance, bm1, proper);

  // GCRS -> true equator and equinox of date -> true ecliptic of date. The ecliptic of date is
  // inclined to the true equator by the true obliquity: mean obliquity plus nutation in it.
  double rnpb[3][3];
  eraPnm06a(ERFA_DJ00, t, rnpb);
  double dpsi = 0.0;
  double deps = 0.0;
  eraNut06a(ERFA_DJ00, t, &dpsi, &deps);
  eraRx(eraObl06(ERFA_DJ00, t) + deps, rnpb);
  double ecliptic[3];
  eraRxp(rnpb, proper, ecliptic);

  double longitude = std::atan2(ecliptic[1], ecliptic[0]) * kDegreesPerRadian;
  if (longitude < 0.0) longitude += 360.0;
  return longitude;
}

double FindLongitudeTT(double target_degrees, double tt_guess) {
  // Newton's method with a central-difference rate: the longitude is smooth and grows by
  // 0.95-1.02 degrees a day, so a guess within days converges in a handful of steps.
  constexpr double kStep = 1.0 / 1'024.0;  // days, for the rate
  constexpr double kTolerance = 1e-9;      // days, about 0.1 ms
  constexpr double kMaxCorrection = 20.0;  // days; more means a wrong branch of the angle
  double t = tt_guess;
  for (int iteration = 0; iteration < 50; ++iteration) {
    const double miss = WrapDegrees(ApparentSolarLongitude(t) - target_degrees);
    const double rate =
        WrapDegrees(ApparentSolarLongitude(t + kStep) - ApparentSolarLongitude(t - kStep)) /
        (2.0 * kStep);
    const double correction = miss / rate;
    if (!(std::fabs(correction) < kMaxCorrection)) break;
    t -= correction;
    if (std::fabs(correction) < kTolerance) return t;
  }
  throw std::runtime_error("no convergence to longitude " + std::to_string(target_degrees) +
                           " near J2000 + " + std::to_string(tt_guess) + " d");
}

}  // namespace solar_terms
