/*
 * Checks the TEOS-10 seawater functions against values tabulated from the GSW toolbox: depth and
 * pressure in both directions, potential and conservative temperature, density, gravity, sound
 * speed and squared buoyancy frequency. Each table row holds the inputs (practical salinity,
 * in-situ temperature, pressure, latitude) followed by the expected outputs. The loops pass every
 * row through one chain: practical salinity becomes absolute salinity, which gives conservative
 * temperature, and the later functions take both. Two short tests pin exact edge values.
 */
#include "core/Teos10.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace quorlen::teos10 {
namespace {

// One input state and the four outputs expected from it; each row is checked on its own.
struct Reference {
    double sp, t, p, lat;
    double depth, pt, ct, rho;
};

// Reference values from Debian's python3-gsw 3.6.16 (the TEOS-10 GSW toolbox), made once:
//   sa = gsw.SR_from_SP(sp); ct = gsw.CT_from_t(sa, t, p)
//   depth = -gsw.z_from_p(p, lat); pt = gsw.pt0_from_t(sa, t, p); rho = gsw.rho(sa, ct, p)
// The points span fresh to hypersaline water, freezing to 40 °C, the surface to the
// deepest trench and the equator to the poles.
constexpr Reference kReference[] = {
    {35, 20, 0, 0, 0, 20, 19.992855494101914, 1024.7653803772264},
    {35, 25, 10, 10, 9.9432558640140662, 24.997831601849121, 24.997837067655574,
     1023.3862704765842},
    {34.7, 2, 4000, -45, 3930.5381155679979, 1.6661014030023749, 1.6659165754267331,
     1045.7903472003529},
    {34.7, 1.5, 10000, 11.35, 9724.5688491199089, 0.31896119009156509, 0.3199820212109788,
     1070.316289979201},
    {0, 10, 0, 60, 0, 10, 10.551178907957997, 999.70324287415144},
    {7, 15, 50, 57, 49.534865437529952, 14.994289304245077, 15.639938945122086, 1004.7177056101127},
    {40.5, 28, 100, 22, 99.353027476677624, 27.975985355854579, 27.754110859894915,
     1026.9607215341694},
    {34, -1.9, 200, 75, 197.82681273452354, -1.9036202822505381, -1.8996648703227847,
     1028.3373619968645},
    {36, 13, 1000, 36, 990.30860693452576, 12.857136370179802, 12.823858552300903,
     1031.5895943439114},
    {35, 4, 2000, 90, 1969.1120364104263, 3.8318786466597778, 3.8269235888528574,
     1036.9053591571083},
    {20, 30, 10, -30, 9.9317166467424194, 29.997631860865916, 30.656994818170929,
     1010.5671433784773},
    {38.7, 13.5, 2500, 35, 2467.2654558646991, 13.108995290273958, 13.013374363150971,
     1039.9783780433754},
    {34.9, 2.5, 6000, -60, 5861.9585926921172, 1.8955509938475554, 1.8937336470886543,
     1054.2986151380744},
    {0.5, 0, 5, 65, 4.950933602239636, 0.000211983152994097, 0.016612467476021662,
     1000.2795624874238},
    {42, 40, 11000, -90, 10621.447502917301, 36.546274707389387, 36.21436074801472,
     1064.7187849957406},
};

TEST(Teos10, AgreesWithTheReferenceImplementationAcrossTheOcean) {
    for (const Reference& r : kReference) {
        SCOPED_TRACE(testing::Message()
                     << "SP " << r.sp << " t " << r.t << " p " << r.p << " lat " << r.lat);
        // The tolerance is relative, so for the surface rows, where depth is 0, the result must be
        // exactly zero.
        EXPECT_NEAR(depthFromPressure(r.p, r.lat), r.depth, 1e-9 * r.depth);
        // The inverse starts from the tabulated depth; adding 1 to p keeps the tolerance nonzero
        // at p = 0, giving 1e-9 dbar there against about 1e-5 dbar at p = 10000.
        EXPECT_NEAR(pressureFromDepth(r.depth, r.lat), r.p, 1e-9 * (r.p + 1));
        // potentialTemperature and conservativeTemperature take absolute salinity, whereas
        // insituDensity below takes practical salinity directly.
        const double sa = absoluteSalinity(r.sp);
        EXPECT_NEAR(potentialTemperature(sa, r.t, r.p), r.pt, 1e-9);
        EXPECT_NEAR(conservativeTemperature(sa, r.t, r.p), r.ct, 1e-9);
        // An absolute tolerance of 1e-6 is about one part in 1e9 for densities near 1000.
        EXPECT_NEAR(insituDensity(r.sp, r.t, r.p), r.rho, 1e-6);
    }
}

// Expected gravity, potential density anomaly, sound speed and potential temperature recovered
// from conservative temperature, for inputs taken from the first table.
struct StateReference {
    double sp, t, p, lat;
    double gravity, sigma0, soundSpeed, ptFromCt;
};

// As above, from the same points:
//   gravity = gsw.grav(lat, p); sigma0 = gsw.sigma0(sa, ct)
//   soundSpeed = gsw.sound_speed(sa, ct, p); ptFromCt = gsw.pt_from_CT(sa, ct)
constexpr StateReference kStateReference[] = {
    {35, 20, 0, 0, 9.7803269999999998, 24.765380377226393, 1521.3923826107184, 20},
    {34.7, 2, 4000, -45, 9.8149107402249474, 27.75756101594925, 1524.3083944662603,
     1.6661014030023749},
    {7, 15, 50, 57, 9.8168656785333077, 4.4877603186929491, 1475.0102261481652, 14.994289304245076},
    {40.5, 28, 100, 22, 9.787796802585941, 26.543261518512509, 1548.5750344842634,
     27.975985355854579},
    {34, -1.9, 200, 75, 9.8291375462113137, 27.373251222253657, 1441.913702901845,
     -1.9036202822505379},
    {0.5, 0, 5, 65, 9.8229015332555036, 0.25416893863109635, 1403.2514291887608,
     0.00021198315299409892},
    {42, 40, 11000, -90, 9.8557878490999844, 24.547707424855616, 1752.9094349367144,
     36.546274707389394},
    {20, 30, 10, -30, 9.7932712386622782, 10.524422238073953, 1530.0409011315448,
     29.997631860865919},
};

TEST(Teos10, DerivedStateAgreesWithTheReferenceImplementation) {
    for (const StateReference& r : kStateReference) {
        SCOPED_TRACE(testing::Message()
                     << "SP " << r.sp << " t " << r.t << " p " << r.p << " lat " << r.lat);
        const double sa = absoluteSalinity(r.sp);
        // ct is computed here, not tabulated, so an error in conservativeTemperature also shows up
        // in the checks below.
        const double ct = conservativeTemperature(sa, r.t, r.p);
        EXPECT_NEAR(gravity(r.lat, r.p), r.gravity, 1e-12);
        EXPECT_NEAR(potentialDensityAnomaly(sa, ct), r.sigma0, 1e-9);
        EXPECT_NEAR(soundSpeed(sa, ct, r.p), r.soundSpeed, 1e-9);
        // This inverts the conservative step: the expected values equal the pt column of the first
        // table, e.g. 20 for the first row.
        EXPECT_NEAR(potentialFromConservative(sa, ct), r.ptFromCt, 1e-9);
    }
}

// Squared buoyancy frequency of two columns, a Baltic halocline and an open-ocean
// thermocline, against gsw.Nsquared(sa, ct, p, lat=lat) over the same samples.
TEST(Teos10, BuoyancyFrequencyAgreesWithTheReferenceImplementation) {
    // n2 holds one value per adjacent pair of samples, so it has one entry fewer than sp, t and p.
    struct Column {
        std::vector<double> sp, t, p;
        double lat;
        std::vector<double> n2;
    };
    const Column columns[] = {
        {{7, 7.5, 9, 12},
         {16, 14, 6, 4},
         {2, 15, 40, 80},
         55,
         {0.00053008632866577724, 0.00078685447061777188, 0.00059493559564660669}},
        {{35, 35.1, 35.3},
         {20, 15, 5},
         {0, 500, 1500},
         10,
         {2.5384176712561968e-05, 1.9950676392387731e-05}},
    };
    for (const Column& c : columns) {
        // Writing n + 1 < size avoids underflowing size - 1 for an empty column and stops at the
        // last pair.
        for (std::size_t n = 0; n + 1 < c.sp.size(); ++n) {
            // Each sample is built the way the reference inputs were: absolute salinity from SP,
            // then conservative temperature at that sample's own pressure.
            auto sample = [&](std::size_t m) {
                const double sa = absoluteSalinity(c.sp[m]);
                return WaterSample{sa, conservativeTemperature(sa, c.t[m], c.p[m]), c.p[m]};
            };
            // The tolerance is relative because the N² values span roughly 1e-5 to 1e-3.
            EXPECT_NEAR(buoyancyFrequency2(sample(n), sample(n + 1), c.lat), c.n2[n],
                        1e-9 * c.n2[n]);
        }
    }
}

TEST(Teos10, SurfacePressureIsZeroDepthAndDepthGrowsWithLatitude) {
    // Exact equality: at 45° zero pressure must give exactly zero depth, not merely a small one.
    EXPECT_EQ(depthFromPressure(0, 45), 0.0);
    // Gravity is stronger at the poles, so the same pressure is reached less deep there.
    EXPECT_GT(depthFromPressure(1000, 0), depthFromPressure(1000, 90));
}

TEST(Teos10, ConvertsIpts68ToIts90) {
    // 10.0024 on the 1968 scale maps to 10 within 1e-12, and 0 maps exactly to 0, which is
    // consistent with a pure scaling of the temperature.
    EXPECT_NEAR(t90FromT68(10.0024), 10.0, 1e-12);
    EXPECT_EQ(t90FromT68(0), 0.0);
}

} // namespace
} // namespace quorlen::teos10
