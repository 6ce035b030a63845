// The JSON written straight to text against nlohmann's dump of the same values, byte for byte, on
// what the shortest round-trip form and the escaping make awkward: exponents at both ends of the
// fixed range, negative zero, denormals, values past 2^53, NaN and infinities, controls, bad UTF-8
// and lone surrogates. The tree and the generic parameters are filled with them at every member.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/program/generic_parameters_json.h"
#include "host/program/json_writer.h"
#include "host/program/tree_json.h"
#include "tests/support/dim_data_builder.h"
#include "tree/dim_data_members.h"
#include "tree/dim_data_owner.h"

namespace {

using Json = nlohmann::ordered_json;
namespace members = pleiades::members;

std::string Dumped(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The tests that fill records draw from this list by a running index modulo its size, so after the
// 33rd value the next draw is 1e-5 again. Adding or removing a value shifts which member gets
// which number, and changes the array sizes in the generic parameters test.
const std::vector<double> kAwkwardNumbers = {
    1e-5,
    1e-4,
    1e21,
    1e20,
    123456789012345678901.0,
    -0.0,
    0.0,
    0.1,
    0.30000000000000004,
    1.0,
    -2.5,
    100.0,
    1e14,
    1e15,
    1e16,
    9007199254740993.0,  // past 2^53: not an integer nlohmann would write as one
    -9223372036854775808.0,
    18446744073709551616.0,
    std::numeric_limits<double>::denorm_min(),
    2.2250738585072009e-308,  // the largest denormal
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::epsilon(),
    5e-324 * 3,
    1.7976931348623157e308 / 3,
    std::nan(""),
    -std::nan(""),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    37230.123456789,
    48.8566140,
    -1.2345678901234567e-300,
};

// The text with the NUL is built with its length, 4 + 1 + 7 = 12 characters, since a plain literal
// would stop at the NUL. The cut sequences differ in where they break off: one lacks its last byte
// at the end of the string, and the overlong and surrogate ones have the right length but a
// forbidden value.
const std::vector<std::string> kAwkwardStrings = {
    "",
    "plain text",
    "quote \" and backslash \\ and slash /",
    std::string("nul \0 inside", 12),
    "\x01\x1f\x7f controls, tab\t, newline\n, return\r, \b\f",
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // valid UTF-8 of 2, 3 and 4 bytes
    "lone \xff byte",
    "cut \xc3",
    "cut three \xe2\x82",
    "overlong \xc0\xaf",
    "surrogate \xed\xa0\x80 encoded",
    "past U+10FFFF \xf4\x90\x80\x80",
    "Latin-1 d\xe9j\xe0 vu",
};

TEST(HostJsonWriter, NumbersAsTheDump) {
  for (const double value : kAwkwardNumbers) {
    std::string text;
    JsonWriter(text).Number(value);
    // JSON has no form for NaN or an infinity, so these are compared with null; the finite ones
    // must match to the last digit.
    EXPECT_EQ(text, Dumped(std::isfinite(value) ? Json(value) : Json(nullptr))) << value;
  }
  // The dump's own forms, so that a change of the library's formatting is seen here too.
  const std::vector<std::pair<double, std::string>> forms = {{1e-5, "1e-05"},
                                                             {1e21, "1e+21"},
                                                             {1e14, "100000000000000.0"},
                                                             {1e15, "1e+15"},
                                                             {1e-4, "0.0001"},
                                                             {-0.0, "-0.0"},
                                                             {0.1, "0.1"},
                                                             {100.0, "100.0"},
                                                             {5e-324, "5e-324"},
                                                             {std::nan(""), "null"},
                                                             {-std::numeric_limits<double>::infinity(), "null"}};
  // The pairs fix where the notation switches: 1e14 is still written out with a trailing .0 while
  // 1e15 takes an exponent, and 0.0001 is written out while 1e-5 becomes 1e-05, with two exponent
  // digits.
  for (const auto& [value, form] : forms) {
    std::string text;
    JsonWriter(text).Number(value);
    EXPECT_EQ(text, form) << value;
  }
}

TEST(HostJsonWriter, IntegersAsTheDump) {
  // The smallest int64_t has no positive counterpart in its type, so a writer that negated first
  // and then wrote the digits would overflow on it.
  for (const int64_t value : {int64_t{0}, int64_t{-1}, int64_t{7}, int64_t{INT32_MIN}, int64_t{INT32_MAX},
                              std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    std::string text;
    JsonWriter(text).Integer(value);
    EXPECT_EQ(text, Dumped(Json(value)));
  }
}

// One value serves as both name and value of a single-member object, so a difference in escaping
// between the two paths shows in the same comparison.
TEST(HostJsonWriter, StringsAsTheDump) {
  for (const std::string& value : kAwkwardStrings) {
    std::string text;
    JsonWriter writer(text);
    writer.BeginObject();
    writer.Key(value);  // a name is escaped as a value is
    writer.String(value);
    writer.EndObject();
    Json object = Json::object();
    object[value] = value;
    // The failure message shows the value through the dump, which keeps control characters and
    // invalid bytes from reaching the terminal raw.
    EXPECT_EQ(text, Dumped(object)) << Dumped(Json(value));
  }
}

// The calls build [{},[],{"a":[null,1,{"b":0.5,"c":null}],"d":{...}},2.0]. Commas depend on what
// came before at the same depth: none after an opening bracket or a name, one after a closed
// container, even an empty one.
TEST(HostJsonWriter, NestingAndCommasAsTheDump) {
  std::string text;
  JsonWriter writer(text);
  writer.BeginArray();
  writer.BeginObject();
  writer.EndObject();
  writer.BeginArray();
  writer.EndArray();
  writer.BeginObject();
  writer.Key("a");
  writer.BeginArray();
  writer.Null();
  writer.Integer(1);
  writer.BeginObject();
  writer.Key("b");
  writer.Number(0.5);
  writer.Key("c");
  // A null text becomes null, not an empty string.
  writer.Text(nullptr);
  writer.EndObject();
  writer.EndArray();
  writer.Key("d");
  // A ready JSON value is put in the middle of the stream; its invalid byte has to be replaced
  // just as in the expected dump, and the comma state has to survive it.
  writer.Value(Json{{"e", {1, 2}}, {"f", "g\xff"}});
  writer.EndObject();
  // Back in the outer array after three levels of nesting: this number needs a comma before it, so
  // the outer level's state must have been kept.
  writer.Number(2.0);
  writer.EndArray();
  const Json expected = Json::array({Json::object(), Json::array(),
                                     Json{{"a", Json::array({nullptr, 1, Json{{"b", 0.5}, {"c", nullptr}}})},
                                          {"d", Json{{"e", {1, 2}}, {"f", "g\xff"}}}},
                                     2.0});
  EXPECT_EQ(text, Dumped(expected));
}

// Host texts that come out of the UTF-8 conversion awkward: controls, non-ASCII, a lone surrogate.
const std::vector<std::u16string> kAwkwardTexts = {
    u"",
    u"PNEO_SENSOR",
    u"quote \" backslash \\",
    u"tab\t newline\n \x01",
    u"caf\u00e9 \u20ac \U0001F600",
    std::u16string(u"lone \xD800 high"),
    std::u16string(u"lone \xDC00 low"),
};

// Gives every number and text of a record, and of all it leads to, the next awkward value in turn.
class AwkwardFiller {
 public:
  // VisitMembers hands over one descriptor per member, and its type picks the FillMember overload.
  // The overloads for references, cells and arrays call Fill again, which takes the walk down the
  // tree. A new kind of member needs its own overload here.
  template <class Record>
  void Fill(Record& record) {
    members::VisitMembers<Record>([&](const auto& member) { FillMember(record, member); });
  }

 private:
  template <class Record>
  void FillMember(Record& record, const members::Text<Record>& text) {
    ReplaceText(record.*text.member, kAwkwardTexts[texts_++ % kAwkwardTexts.size()]);
  }
  template <class Record>
  void FillMember(Record& record, const members::Double<Record>& number) {
    record.*number.member = NextNumber();
  }
  template <class Record>
  void FillMember(Record&, const members::Int32<Record>&) {}  // counts stay what the arrays hold
  template <class Record, class Target>
  void FillMember(Record& record, const members::RecordRef<Record, Target>& ref) {
    if (record.*ref.member != nullptr) Fill(*(record.*ref.member));
  }
  // A cell is a pointer to a pointer to the record, so either level can be null; both are checked
  // before going down.
  template <class Record, class Target>
  void FillMember(Record& record, const members::Cell<Record, Target>& cell) {
    Target** held = record.*cell.member;
    if (held != nullptr && *held != nullptr) Fill(**held);
  }
  // The length comes from the count member of the same record, which is why the counts must not be
  // overwritten during the walk.
  template <class Record, class Item>
  void FillMember(Record& record, const members::Array<Record, Item>& array) {
    Item* items = record.*array.member;
    if (items == nullptr) return;
    for (int32_t i = 0; i < record.*array.count; ++i) Fill(items[i]);
  }
  template <class Record, std::size_t N>
  void FillMember(Record& record, const members::Embedded<Record, N>& embedded) {
    for (double& value : record.*embedded.member) value = NextNumber();
  }

  double NextNumber() { return kAwkwardNumbers[numbers_++ % kAwkwardNumbers.size()]; }

  // The two indexes run on across records rather than starting again in each, so the same member
  // of neighbouring records usually gets different values.
  size_t numbers_ = 0;
  size_t texts_ = 0;
};

TEST(HostJsonWriter, TreeAsTheDump) {
  for (const bool polynomials : {false, true}) {
    SCOPED_TRACE(polynomials ? "polynomials" : "listed quaternions");
    pleiades::DimDataOwner tree(BuildDimData({5, 40, 40, polynomials, true}));
    // The tree is filled before either writer reads it, so both see the same values.
    AwkwardFiller().Fill(*tree);

    std::string whole;
    JsonWriter wholeWriter(whole);
    WriteTreeJson(wholeWriter, tree.get(), true);
    Json json = TreeJson(tree.get());
    EXPECT_EQ(whole, Dumped(json));
    // Shows that the tree really has reserved members; without this the check below that they are
    // gone could pass on a tree that never had them.
    EXPECT_NE(whole.find("\"reserved"), std::string::npos);

    std::string withoutReserved;
    JsonWriter writer(withoutReserved);
    WriteTreeJson(writer, tree.get(), false);
    // This edits the JSON tree in place, so the comparison with the whole text has to come first.
    DropReservedMembers(json);
    EXPECT_EQ(withoutReserved, Dumped(json));
    EXPECT_EQ(withoutReserved.find("\"reserved"), std::string::npos);
  }
  std::string none;
  JsonWriter writer(none);
  WriteTreeJson(writer, nullptr, true);
  EXPECT_EQ(none, "null");
}

TEST(HostJsonWriter, GenericParametersAsTheDump) {
  size_t next = 0;
  auto number = [&] { return kAwkwardNumbers[next++ % kAwkwardNumbers.size()]; };
  GenericParameters parameters{};
  char16_t date[] = u"2013:3:14 \xD800";
  parameters.date = date;
  // Far longer than the date itself: the length is written as a number, and a writer that used it
  // to measure the text would read past the array.
  parameters.dateLength = INT32_MAX;
  parameters.referenceSecondsOfDay = number();
  parameters.linePeriod = number();
  parameters.columns = INT32_MIN;
  parameters.rows = -1;
  parameters.focalLength = number();
  // As many coefficients as there are awkward numbers, so one full turn of the index puts each of
  // them in the array once. The parameters hold bare pointers into this vector and the samples,
  // which must not be resized while they are in use.
  std::vector<double> coefficients(kAwkwardNumbers.size());
  for (double& c : coefficients) c = number();
  parameters.lookAngleCoeffCount = static_cast<int32_t>(coefficients.size());
  parameters.lookAngleCoeffs = coefficients.data();
  parameters.pixelSize = number();
  for (GenericCorner& corner : parameters.corners) corner = {number(), number()};
  for (double& value : parameters.pixelToFocalPlane) value = number();
  for (double& value : parameters.matrix3x3) value = number();
  // A sample draws ten numbers, and 10 and 33 share no factor, so each member meets the whole list
  // within 33 samples. The 66 samples go round twice.
  std::vector<GenericSample> samples(2 * kAwkwardNumbers.size());
  for (GenericSample& s : samples) {
    s = {number(), number(), number(), number(), number(), number(), number(), number(), number(), number()};
  }
  parameters.sampleCount = static_cast<int32_t>(samples.size());
  parameters.samples = samples.data();
  for (double& value : parameters.presetValues) value = number();
  parameters.presetInt1 = 3;
  parameters.presetInt2 = -7;

  auto written = [](const GenericParameters* p) {
    std::string text;
    JsonWriter writer(text);
    WriteGenericParametersJson(writer, p);
    return text;
  };
  EXPECT_EQ(written(&parameters), Dumped(GenericParametersJson(&parameters)));
  // The counts stay at 66 and 33 while the arrays go, so both writers must test the pointer before
  // they loop.
  parameters.samples = nullptr;
  parameters.lookAngleCoeffs = nullptr;
  parameters.date = nullptr;
  EXPECT_EQ(written(&parameters), Dumped(GenericParametersJson(&parameters)));
  EXPECT_EQ(written(nullptr), "null");
}

}  // namespace
