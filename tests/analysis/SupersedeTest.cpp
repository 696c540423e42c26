// Field arithmetic: operands, coefficients, chaining, empty cells, division by zero, naming
// and assignment.
#include "analysis/Supersede.h"

#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

class SupersedeTest : public ::testing::Test {
  protected:
    SupersedeTest() {
        // 2 x 1 cells: a 3-layer column and a 1-layer column.
        test::makeGrid(m, 2, 1, 1000, {10, 20}, [](int i, int) { return i == 1 ? 30.0 : 5.0; });
        m.setDefaultFieldNames();
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= m.LayerCount(i, 1); ++k) {
                m.Salinity(i, 1, k) = float(i * 10 + k);
                m.Temperature(i, 1, k) = float(k);
            }
        // A presence of 0 lets both slots be used as operands; the refusal test sets NoDataMarker
        // to make a slot count as holding nothing.
        m.Salinity.presence() = 0;
        m.Temperature.presence() = 0;
    }
    // Cells are read column 1 layers 1-3, then column 2 layer 1, which is the order of every
    // expected vector.
    std::vector<float> result(const Supersede& s) const {
        std::vector<float> v;
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= m.LayerCount(i, 1); ++k)
                v.push_back(s.SupersedeResult()(i, 1, k));
        return v;
    }
    Model m;
    test::ScriptedMessages msg;
};

TEST_F(SupersedeTest, OperationsWithCoefficients) {
    Supersede s(m);
    EXPECT_EQ(result(s), (std::vector<float>{1, 1, 1, 1})); // "Single"
    EXPECT_EQ(s.operandCaptions()[2], "Single");
    // Slot 1 times the initial result (1) times 2 doubles slot 1.
    ASSERT_TRUE(s.run("Double", Operand::First, 1, Operation::Multiply, 2, Operand::Result, msg));
    EXPECT_EQ(result(s), (std::vector<float>{22, 24, 26, 42}));
    EXPECT_EQ(s.operandCaptions()[2], "Double");

    struct Case {
        Operation op;
        std::vector<float> want; // 2*S op 0.5*T
    } cases[] = {
        {Operation::Add, {22.5f, 25, 27.5f, 42.5f}},
        {Operation::Subtract, {21.5f, 23, 24.5f, 41.5f}},
        {Operation::Multiply, {11, 24, 39, 21}},
        {Operation::Divide, {44, 24, 26.0f / 1.5f, 84}},
    };
    for (const auto& c : cases) {
        // First is slot 1 and Second is slot 2, so neither case reads the previous result. For
        // Divide in layer 1, 2 * 11 / (0.5 * 1) = 44; for Multiply in layer 3, 2 * 13 * 0.5 * 3 =
        // 39.
        ASSERT_TRUE(s.run("r", Operand::First, 2, c.op, 0.5, Operand::Second, msg));
        EXPECT_EQ(result(s), c.want) << int(c.op);
    }
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(SupersedeTest, ResultOperandCombinesEachCellWithItsOwnValue) {
    Supersede s(m);
    // Right after creation, dividing by the result divides by 1.
    ASSERT_TRUE(s.run("a", Operand::First, 1, Operation::Divide, 1, Operand::Result, msg));
    EXPECT_EQ(result(s), (std::vector<float>{11, 12, 13, 21}));
    // Chained: result + result = twice the previous result.
    ASSERT_TRUE(s.run("b", Operand::Result, 1, Operation::Add, 1, Operand::Result, msg));
    EXPECT_EQ(result(s), (std::vector<float>{22, 24, 26, 42}));
}

TEST_F(SupersedeTest, EmptyOperandsAndZeroDivisorsBecomeEmpty) {
    m.Temperature(1, 1, 2) = -999.9f;
    m.Temperature(1, 1, 3) = 0;
    Supersede s(m);
    ASSERT_TRUE(s.run("q", Operand::First, 1, Operation::Divide, 1, Operand::Second, msg));
    // An empty divisor (-999.9) and a zero divisor both give -500, which is how an empty result
    // cell reads back.
    EXPECT_EQ(result(s), (std::vector<float>{11, -500, -500, 21}));
    ASSERT_EQ(msg.log.size(), 1u); // once per run
    EXPECT_TRUE(msg.has("error", " Divide by zero. Result values are marked as empty"));

    msg.log.clear();
    // In addition the empty cell still gives -500, while the 0 in layer 3 is an ordinary value: 13
    // + 0 = 13, and no message is logged.
    ASSERT_TRUE(s.run("p", Operand::First, 1, Operation::Add, 1, Operand::Second, msg));
    EXPECT_EQ(result(s), (std::vector<float>{12, -500, 13, 22}));
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(SupersedeTest, RefusesMissingNamesAndSlotsWithoutData) {
    Supersede s(m);
    for (const char* name : {"", " "}) {
        EXPECT_FALSE(s.run(name, Operand::First, 1, Operation::Add, 1, Operand::Second, msg));
        EXPECT_TRUE(msg.has("warning", "You have to set result's name"));
    }
    // After the refused runs the result keeps its name and its initial ones.
    EXPECT_EQ(s.SupersedeResultName(), "Single");
    EXPECT_EQ(result(s), (std::vector<float>{1, 1, 1, 1}));

    msg.log.clear();
    // Slot 2 is marked as holding no data, so a run that reads Second is refused with one error
    // and the result is kept.
    m.Temperature.presence() = NoDataMarker;
    EXPECT_FALSE(s.run("x", Operand::Result, 1, Operation::Add, 1, Operand::Second, msg));
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "error");
    EXPECT_EQ(result(s), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(SupersedeTest, AssignCopiesTheResultAndNamesTheSlot) {
    Supersede s(m);
    ASSERT_TRUE(s.run("Sum", Operand::First, 1, Operation::Add, 1, Operand::Second, msg));
    // Slot index 1 is the temperature slot; layer 3 of the sum is 13 + 3 = 16.
    s.assign(1);
    EXPECT_EQ(m.fieldName(fTemperature), "Sum");
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 3), 16);
    EXPECT_FLOAT_EQ(m.Salinity(1, 1, 3), 13); // the other slot is untouched
    // The same result can go to the other slot too.
    s.assign(0);
    EXPECT_EQ(m.fieldName(fSalinity), "Sum");
    // Cell (2, 1, 1) of the sum is 21 + 1 = 22.
    EXPECT_FLOAT_EQ(m.Salinity(2, 1, 1), 22);
    // The first operand caption now shows the new name of slot 1.
    EXPECT_EQ(s.operandCaptions()[0], "Sum");
}

} // namespace
} // namespace quorlen
