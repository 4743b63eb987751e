/*
 * Checks the date helpers: clamping, PDF date strings, host time records, free date text,
 * reformatting and file times. Most tests run a table of inputs and compare the resulting time
 * field by field, with the input as the message. Much of the tables is about out-of-range values,
 * which the helpers treat differently: some pull them to the nearest limit, some put a default in
 * their place, and some carry them into the next month. The fixture skips the tests when the
 * locale does not put the month first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "TestSupport.h"
#include "common/DateTime.h"

namespace {
using namespace testsupport;

struct Fields {
  int year, month, day, hour, minute, second;
};

Fields Of(const CTime& t) { return {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()}; }

// Uses EXPECT, not ASSERT, so one run shows each field that differs.
void ExpectFields(const CTime& t, Fields f, const char* what) {
  Fields got = Of(t);
  EXPECT_EQ(got.year, f.year) << what;
  EXPECT_EQ(got.month, f.month) << what;
  EXPECT_EQ(got.day, f.day) << what;
  EXPECT_EQ(got.hour, f.hour) << what;
  EXPECT_EQ(got.minute, f.minute) << what;
  EXPECT_EQ(got.second, f.second) << what;
}

class DateTimeTest : public ::testing::Test {
 protected:
  // The date order comes from the environment's locale; the cases below
  // are written for month/day/year, the order of the C locale.
  void SetUp() override {
    if (GetLocaleDateOrder() != 0) GTEST_SKIP() << "locale date order is not month/day/year";
  }
};

TEST_F(DateTimeTest, Clamps) {
  EXPECT_EQ(ClampInt(5, 1, 3), 3);
  EXPECT_EQ(ClampInt(-5, 1, 3), 1);
  EXPECT_EQ(ClampInt(2, 1, 3), 2);
  // The default is returned as given, even though 9 itself lies outside 1 to 3. The limits count
  // as inside, as the next line shows.
  EXPECT_EQ(ClampOrDefault(5, 1, 3, 9), 9);
  EXPECT_EQ(ClampOrDefault(3, 1, 3, 9), 3);
  EXPECT_DOUBLE_EQ(ClampDouble(1.5, 0.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(ClampDouble(-0.5, 0.0, 1.0), 0.0);
}

TEST_F(DateTimeTest, PdfDates) {
  EXPECT_TRUE(ParsePdfDate(u"D:20231105143000+01'00'"));
  EXPECT_TRUE(ParsePdfDate(u"created d:20231105143000"));
  // One digit short: 13 follow the marker where 14 are needed. The next text has the digits but no
  // "D:" marker.
  EXPECT_FALSE(ParsePdfDate(u"D:2023110514300"));
  EXPECT_FALSE(ParsePdfDate(u"20231105143000"));

  // Its fields differ from each other and from the other rows, so a result taken from it is easy
  // to recognise.
  const CTime fallback(2001, 2, 3, 4, 5, 6);
  const int thisYear = CTime::GetCurrentTime().GetYear();
  // A bad field is replaced alone and the rest are kept: 1950 becomes the current year, while
  // month 13, day 99, hour 25, minute 61 and second 61 become 1, 1, 0, 0 and 0. The offset +01'00'
  // does not shift the hour, which stays 14.
  struct Case {
    const char* text;
    bool parsed;
    Fields f;
  } cases[] = {
      {"D:20231105143000+01'00'", true, {2023, 11, 5, 14, 30, 0}},
      {"D:19500101000000", true, {thisYear, 1, 1, 0, 0, 0}},
      {"D:20231399256161", true, {2023, 1, 1, 0, 0, 0}},
      {"Date D:20200229120000Z", true, {2020, 2, 29, 12, 0, 0}},  // text before the date
      {"no date", false, {2001, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    CTime t;
    // On false the time is still set, to the fallback.
    EXPECT_EQ(PdfDateToTime(t, ToWide(c.text), fallback), c.parsed) << c.text;
    ExpectFields(t, c.f, c.text);
  }

  CString pdf;
  EXPECT_TRUE(FormatPDFDate(2024, 1, 2, 3, 4, 5, pdf));
  EXPECT_EQ(pdf, CString("D:20240102030405"));
}

TEST_F(DateTimeTest, PdfDateDisplayTextForAnyYear) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"D:18991231235959", "12/31/1899 23:59:59"},
      {"D:20231105143000", "11/05/2023 14:30:00"},
      // Years a time value cannot hold are shown, never thrown.
      {"D:19500615080910", "06/15/1950 08:09:10"},
      {"D:99991231235959", "12/31/9999 23:59:59"},
      {"D:00000000000000", "0/0/0 0:0:0"},
      {"Date D:20200229120000Z", "02/29/2020 12:00:00"},  // text before the date
  };
  for (const auto& c : cases) {
    // The old text must be replaced on success and cleared on failure, so it starts out non-empty.
    CStringW out = u"stale";
    EXPECT_TRUE(PdfDateToDisplayText(ToWide(c.text), out)) << c.text;
    // The C locale's short date is MM/dd/yy: the year is written whole.
    EXPECT_EQ(out, ToWide(c.shown)) << c.text;
  }
  CStringW out = u"stale";
  EXPECT_FALSE(PdfDateToDisplayText(u"nothing", out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(DateTimeTest, HostTimeRecords) {
  ASTimeRec rec = {};
  rec.year = 2045;
  rec.month = 13;
  rec.date = 0;
  rec.hour = 25;
  rec.minute = 61;
  rec.second = -1;
  CTime t;
  EXPECT_TRUE(HostTimeRecToTime(rec, t));
  // Unlike in PDF dates, each field goes to its nearest limit: year 2045 to 2030, month 13 to 12,
  // day 0 to 1, hour 25 to 23, minute 61 to 59 and second -1 to 0.
  ExpectFields(t, {2030, 12, 1, 23, 59, 0}, "clamped");
}

TEST_F(DateTimeTest, ParseDateTime) {
  // The order is month/day/year unless the numbers rule it out: a leading 13 is taken as the day
  // and a leading 2021 as the year. Two-digit years split at 50, so 49 is 2049 and 50 is 1950. A
  // year out of range becomes 2010 and parsing still succeeds.
  struct Case {
    const char16_t* text;
    Fields f;
  } cases[] = {
      {u"03/04/2021 10:20:30", {2021, 3, 4, 10, 20, 30}}, {u"13/04/2021 0:0:0", {2021, 4, 13, 0, 0, 0}},
      {u"2021/04/13 1:2:3", {2021, 4, 13, 1, 2, 3}},      {u"1/2/49 0:0:0", {2049, 1, 2, 0, 0, 0}},
      {u"1/2/50 0:0:0", {2010, 1, 2, 0, 0, 0}},  // 1950 is out of range
      {u"1/2/1800 0:0:0", {2010, 1, 2, 0, 0, 0}},         {u"Due: 12/25/2020 7:05:09 \u00e9", {2020, 12, 25, 7, 5, 9}},
      {u"4/31/2021 0:0:0", {2021, 5, 1, 0, 0, 0}},  // carried into May
  };
  for (const auto& c : cases) {
    CTime t;
    std::string what = ToNarrow(CStringW(c.text)).GetString();
    EXPECT_TRUE(ParseDateTime(c.text, t)) << what;
    ExpectFields(t, c.f, what.c_str());
  }
  CTime t;
  // A date without a time is refused.
  EXPECT_FALSE(ParseDateTime(u"03/04/2021", t));
  EXPECT_FALSE(ParseDateTime(u"", t));
}

TEST_F(DateTimeTest, ReformatDateText) {
  // Day 25 cannot be a month, so the results show which of the two a type writes first. Type 11 is
  // type 1 without the seconds.
  struct Case {
    int type;
    const char* out;
  } cases[] = {
      {1, "20201225 070509"}, {2, "20201225"},
      {3, "12-25-2020"},      {4, "12-25-2020 07:05:09"},
      {5, "25-12-2020"},      {6, "25-12-2020 07:05:09"},
      {7, "2020-12-25"},      {8, "2020-12-25 07:05:09"},
      {9, "2020-25-12"},      {10, "2020-25-12 07:05:09"},
      {11, "20201225 0705"},
  };
  for (const auto& c : cases) {
    CStringW out;
    EXPECT_TRUE(ReformatDateText(u"12/25/2020 7:05:09", c.type, out)) << c.type;
    EXPECT_EQ(ToNarrow(out), CString(c.out)) << c.type;
  }
  CStringW out;
  // The two failures leave different results: an unknown type hands back the input unchanged,
  // while text that holds no date empties the output.
  EXPECT_FALSE(ReformatDateText(u"12/25/2020 7:05:09 \u6587", 12, out));
  EXPECT_EQ(out, CStringW(u"12/25/2020 7:05:09 \u6587"));
  EXPECT_FALSE(ReformatDateText(u"not a date", 8, out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(DateTimeTest, FileTimes) {
  TempDir dir;
  // The accented letter is given as UTF-8 bytes, so the wide path has to be converted back
  // correctly to find the file.
  std::string path = dir.path() + "/f\xC3\xA9.txt";
  WriteFile(path, "x");
  // The access time comes first, then the modification time.
  struct utimbuf times = {1000000000, 1200000000};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  CTime created, accessed, written;
  ASSERT_TRUE(GetFileTimes(ToWide(path.c_str()), created, accessed, written));
  EXPECT_EQ(accessed.GetTime(), 1000000000);
  EXPECT_EQ(written.GetTime(), 1200000000);
  // utime cannot set this one; the file was made just now, so its time must be later than the two
  // set above.
  EXPECT_GT(created.GetTime(), 1200000000);
  EXPECT_FALSE(GetFileTimes(ToWide((dir.path() + "/missing").c_str()), created, accessed, written));
}

}  // namespace
