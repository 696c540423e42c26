/*
 * Checks the seawater quantities that deriveField writes into a chosen slot. Each layer quantity
 * is compared cell by cell with stored reference values for a small fixture, and the surface
 * quantities are checked to fill every layer of their column. mixedLayerDepth is also traced on
 * hand-made profiles. SetUp fills temperature and salinity and marks both loaded; later tests
 * change names, presence or values to check that sources are found by field name, that missing
 * fields are reported without touching the target slot, and that out-of-range inputs are left
 * empty with a single warning.
 */
#include "analysis/DerivedFields.h"

#include "core/Palette.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// -1 marks a reference cell that is expected to stay empty; every stored reference is positive, so
// it cannot collide with one.
constexpr double kNone = -1;

// One row per checked cell; the quantity test reaches each column through a member pointer, so one
// loop covers all six quantities.
struct CellReference {
    int i, j, k;
    double density, sigma0, theta, ct, soundSpeed, n2; // n2 below the layer; kNone: empty
};

// From Debian's python3-gsw 3.6.16, made once over the fixture's columns (layer middles
// z, latitude 55 + (j - 1) * 10000 / 111120, the fixture's temperature and salinity):
//   p = gsw.p_from_z(-z, lat); sa = gsw.SR_from_SP(S); ct = gsw.CT_from_t(sa, T, p)
//   gsw.rho(sa, ct, p), gsw.sigma0(sa, ct), gsw.pt0_from_t(sa, T, p), ct,
//   gsw.sound_speed(sa, ct, p), gsw.Nsquared(sa, ct, p, lat=lat)[0]
constexpr CellReference kCells[] = {
    {1, 1, 1, 1006.5896761689522, 6.5664443839743853, 13.999448543430157, 14.554894915383493,
     1473.7528679978138, 0.0018857083424935223},
    {1, 1, 2, 1008.6115651047932, 8.5410665980325575, 10.998676081895294, 11.414840738474128,
     1465.4348743487724, 0.0012070481390950485},
    {1, 1, 3, 1010.5790285893527, 10.436259776874749, 7.9980261137325499, 8.2907185706625768,
     1456.4636351216504, 0.00086646581947151839},
    {1, 1, 4, 1012.4901333493514, 12.248928968862629, 4.9978599135038113, 5.1829104826977881,
     1446.7980916400181, kNone},
    {1, 2, 1, 1006.9688657322458, 6.9502948042925254, 13.999555977791976, 14.544631908522886,
     1474.3236811467166, kNone},
    {2, 1, 1, 1006.4246940400955, 6.4015705813080785, 14.999407545486791, 15.590013665562983,
     1477.2008882610858, 0.0019144235000477252},
    {2, 1, 2, 1008.4764422869179, 8.4062985196014779, 11.998549520761433, 12.447404137691469,
     1469.135815713008, 0.0024538824496563374},
    {2, 1, 3, 1010.4394955399243, 10.332993346157195, 8.9983249505658485, 9.321268002266482,
     1460.310630208274, kNone},
};

// A 2 x 2 region at 55° N with layers 0-10-20-40 m: columns 60, 25 and 8 m deep and one
// land cell; temperature falls and salinity rises with depth.
struct DeriveFixture : testing::Test {
    Workspace ws;
    // Collects every message deriveField emits; tests read it through msg.log and msg.has.
    test::ScriptedMessages msg;

    void SetUp() override {
        Model& m = ws.model;
        // Boundaries 10, 20 and 40 cut column (1,1), 60 m deep, into four layers with middles 5,
        // 15, 30 and 50, and (2,1), 25 m deep, into three; (1,2), 8 m deep, has one layer and
        // (2,2) is land.
        test::makeGrid(m, 2, 2, 10000, {10, 20, 40}, [](int i, int j) {
            return i == 1 ? (j == 1 ? 60.0 : 8.0) : (j == 1 ? 25.0 : 0.0);
        });
        m.LatOrigin = 55;
        m.LonOrigin = 15;
        m.setDefaultFieldNames();
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j)
                for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                    // Worked: cell (1,1,1) gets temperature 16 - 3 + 1 = 14 and salinity 7 + 2 +
                    // 0.5 = 9.5; temperature falls 3 per layer and rises 1 per column, and
                    // salinity rises 2 per layer and 0.5 per row.
                    m.Temperature(i, j, k) = float(16 - 3 * k + i);
                    m.Salinity(i, j, k) = float(7 + 2 * k + 0.5 * j);
                }
        // Zero presence marks both fields as loaded; the missing-source test sets NoDataMarker
        // here instead.
        m.Temperature.presence() = 0;
        m.Salinity.presence() = 0;
    }
};

// Worked: for a density near 1006.6 the bound is about 0.001, while for an N² near 0.0019 the
// relative bound would be tiny, so the 1e-6 floor applies.
double tolerance(double ref) {
    // The slot keeps single precision: six to seven significant digits.
    return std::max(std::fabs(ref) * 1e-6, 1e-6);
}

TEST_F(DeriveFixture, EveryLayerQuantityAgreesWithTheReferenceInEveryCell) {
    struct Case {
        DerivedQuantity q;
        // Pointer to the CellReference member that holds this quantity's expected value.
        double CellReference::*ref;
    };
    const Case cases[] = {
        {DerivedQuantity::Density, &CellReference::density},
        {DerivedQuantity::Sigma0, &CellReference::sigma0},
        {DerivedQuantity::Theta, &CellReference::theta},
        {DerivedQuantity::Ct, &CellReference::ct},
        {DerivedQuantity::SoundSpeed, &CellReference::soundSpeed},
        {DerivedQuantity::N2, &CellReference::n2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(derivedQuantityInfo(c.q).key);
        // Every quantity is derived into the same slot in turn; each one overwrites the last and
        // renames the slot after itself.
        ASSERT_TRUE(deriveField(ws, c.q, fSubstance, msg));
        EXPECT_EQ(ws.model.fieldName(fSubstance), derivedQuantityInfo(c.q).fieldName);
        for (const CellReference& r : kCells) {
            SCOPED_TRACE(testing::Message() << r.i << "," << r.j << "," << r.k);
            const double want = r.*c.ref;
            const double got = ws.model.Substance(r.i, r.j, r.k);
            // The empty references are the bottom layer of each column for N², which has no layer
            // below it, and the single-layer column (1,2).
            if (want == kNone)
                EXPECT_FALSE(isValue(got));
            else
                EXPECT_NEAR(got, want, tolerance(want));
        }
    }
    // An empty log shows that none of these in-range inputs raised a warning.
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(DeriveFixture, SurfaceQuantitiesFillTheWholeColumn) {
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Mld, fSubstance, msg));
    const Model& m = ws.model;
    // Cell (1, 1): σ0 passes its surface value + 0.03 between the middles at 5 and 15 m.
    const double mld = 5 + 0.03 / (kCells[1].sigma0 - kCells[0].sigma0) * 10;
    // Worked: σ0 rises from about 6.57 to 8.54 between the middles, so 0.03 is passed about 0.15 m
    // below 5 m, and every layer of the column holds that depth.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(m.Substance(1, 1, k), mld, 1e-4);
    // A single layer never exceeds its own value: mixed down to the bottom.
    EXPECT_FLOAT_EQ(m.Substance(1, 2, 1), 8.0f);

    // For (1,1) the largest N² reference lies below layer 1, which puts the boundary at 10 m; for
    // (2,1) it lies below layer 2, at 20 m.
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::MaxN2Depth, fSubstance, msg));
    for (int k = 1; k <= 4; ++k)
        EXPECT_FLOAT_EQ(m.Substance(1, 1, k), 10.0f); // strongest across the 10 m boundary
    EXPECT_FLOAT_EQ(m.Substance(2, 1, 3), 20.0f);
    EXPECT_FALSE(isValue(m.Substance(1, 2, 1))); // one layer has no stratification
}

TEST(MixedLayerDepth, HandMadeProfiles) {
    struct Case {
        std::vector<double> z, sigma0;
        double threshold, bottom, want;
    };
    // Worked: in the first case the target 5.03 lies between 5.01 at 15 m and 5.05 at 25 m, giving
    // 15 + 0.02 / 0.04 * 10 = 20; in the fourth, 1.5 is a quarter of the way from 1.25 at 6 m to
    // 2.25 at 10 m, giving 7; the last case keeps its target from the top value 5.0 although σ0
    // first dips.
    const Case cases[] = {
        {{5, 15, 25, 35}, {5.0, 5.01, 5.05, 6.0}, 0.03, 40, 20},        // halfway 15..25
        {{5, 15, 25}, {5.0, 5.01, 5.02}, 0.03, 30, 30},                 // mixed to the bottom
        {{5, 15}, {5.0, 6.0}, 0.03, 20, 5.3},                           // right below the top
        {{2, 6, 10}, {1.0, 1.25, 2.25}, 0.5, 12, 7},                    // another threshold
        {{5, 15, 25}, {5.0, 4.9, 5.2}, 0.03, 30, 15 + 10 * 0.13 / 0.3}, // unstable at first
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mixedLayerDepth(c.z, c.sigma0, c.threshold, c.bottom), c.want, 1e-9);
}

TEST_F(DeriveFixture, TheThresholdIsASetting) {
    // The threshold is read from the settings as text; 5 instead of the 0.03 used above moves the
    // crossing far deeper.
    ws.settings.setValue(MixedLayerThresholdSetting, "5");
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Mld, fSubstance, msg));
    // σ0 rises 5.68 from the top middle to the bottom one: 5 is passed between 30 and 50 m.
    const double s1 = kCells[0].sigma0, s3 = kCells[2].sigma0, s4 = kCells[3].sigma0;
    // The crossing is interpolated between the middles at 30 and 50 m, which are 20 m apart, at
    // the point where σ0 passes the surface value plus 5.
    EXPECT_NEAR(ws.model.Substance(1, 1, 1), 30 + (s1 + 5 - s3) / (s4 - s3) * 20, 1e-4);
}

TEST_F(DeriveFixture, TemperatureFromAGriddedFileIsTakenAsItsName) {
    Model& m = ws.model;
    const float t = m.Temperature(1, 1, 4);
    // Sources are recognised by name: a temperature slot named as potential temperature comes back
    // unchanged for Theta, and one named conservative temperature comes back unchanged for Ct.
    m.fieldName(fTemperature) = "Potential temperature (degree_Celsius)";
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Theta, fSubstance, msg));
    EXPECT_FLOAT_EQ(m.Substance(1, 1, 4), t);
    m.fieldName(fTemperature) = "Conservative temperature";
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Ct, fSubstance, msg));
    EXPECT_FLOAT_EQ(m.Substance(1, 1, 4), t);
    // The source slots may be anywhere: temperature in the first, salinity in the third.
    m.Substance = m.Salinity;
    m.fieldName(fSubstance) = "Salinity";
    m.Salinity = m.Temperature;
    m.fieldName(fSalinity) = "Temperature";
    m.fieldName(fTemperature) = "Something else";
    // After the shuffle, salinity data sits in the Substance slot and temperature data in the
    // Salinity slot, each named for what it holds; the result into the unmatched slot still
    // matches the reference.
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Sigma0, fTemperature, msg));
    EXPECT_NEAR(m.Temperature(1, 1, 1), kCells[0].sigma0, tolerance(kCells[0].sigma0));
}

TEST_F(DeriveFixture, MissingSourcesAreNamedAndTheFieldsStay) {
    struct Case {
        bool temperature, salinity;
        const char* message;
    };
    const Case cases[] = {
        {false, true, "Deriving needs temperature and salinity fields: temperature is not loaded"},
        {true, false, "Deriving needs temperature and salinity fields: salinity is not loaded"},
        {false, false, "Deriving needs temperature and salinity fields: neither is loaded"},
    };
    for (const Case& c : cases) {
        // SetUp runs again so that each case starts from loaded fields and an empty log.
        SetUp();
        msg.log.clear();
        Model& m = ws.model;
        if (!c.temperature) m.Temperature.presence() = NoDataMarker;
        if (!c.salinity) m.Salinity.presence() = NoDataMarker;
        const float before = m.Salinity(1, 1, 1);
        // Deriving into the salinity slot fails, and that slot's value and name are left as they
        // were.
        EXPECT_FALSE(deriveField(ws, DerivedQuantity::Sigma0, fSalinity, msg));
        EXPECT_TRUE(msg.has("error", c.message));
        EXPECT_EQ(m.Salinity(1, 1, 1), before);
        EXPECT_EQ(m.fieldName(fSalinity), "Salinity");
    }
}

TEST_F(DeriveFixture, ValuesOutsideTheEquationsRangeAreLeftEmptyAndCountedOnce) {
    Model& m = ws.model;
    // Salinity 43 and -0.5 and temperature -2.5 lie outside the bounds named in the warning; the
    // already missing temperature is skipped without being counted, which gives the count of 3.
    m.Salinity(1, 1, 2) = 43;
    m.Salinity(2, 1, 1) = -0.5f;
    m.Temperature(1, 1, 3) = -2.5f;
    m.Temperature(1, 2, 1) = MissingValue; // empty already: not counted
    ASSERT_TRUE(deriveField(ws, DerivedQuantity::Density, fSubstance, msg));
    EXPECT_FALSE(isValue(m.Substance(1, 1, 2)));
    EXPECT_FALSE(isValue(m.Substance(2, 1, 1)));
    EXPECT_FALSE(isValue(m.Substance(1, 1, 3)));
    EXPECT_FALSE(isValue(m.Substance(1, 2, 1)));
    // An in-range cell in the same column as two bad cells still gets its reference density.
    EXPECT_NEAR(m.Substance(1, 1, 1), kCells[0].density, tolerance(kCells[0].density));
    // All out-of-range cells are summed into exactly one warning.
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_TRUE(msg.has("warning", "3 values of temperature or salinity lie outside the range of "
                                   "the equation of seawater (salinity 0 to 42, temperature from "
                                   "-2 \u00b0C) and were left empty"));
}

TEST(DerivedQuantities, ScriptKeysAreFoundWithoutRegardToCase) {
    // Keys match in any case; an unknown key such as sigma1 gives an empty result, and every
    // listed quantity's own key leads back to it.
    EXPECT_EQ(derivedQuantityOfKey("SIGMA0"), DerivedQuantity::Sigma0);
    EXPECT_EQ(derivedQuantityOfKey("maxn2depth"), DerivedQuantity::MaxN2Depth);
    EXPECT_FALSE(derivedQuantityOfKey("sigma1"));
    for (const DerivedQuantityInfo& d : derivedQuantities())
        EXPECT_EQ(derivedQuantityOfKey(d.key), d.quantity);
}

} // namespace
} // namespace quorlen
