/*
 * Runs the club rules against a seeded database: customer balances and their Debitor/Creditor
 * texts, customer numbers that must be plain existing numbers, the agreement running on a date,
 * clashes between attendance time ranges, and the agreement change log. SetUp creates five tables
 * and fills in two customers, one ledger row and three agreements before ConnectSession, so every
 * test starts from the same rows. Refusals either stay quiet or record a message and throw
 * SilentAbort, depending on the last argument. The last test writes the log from two threads, each
 * with its own session, to show that the log numbers stay unique.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/ClubRules.h"
#include "core/SessionData.h"
#include "platform/data/Abort.h"
#include "platform/data/Connection.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/core/CoreDbTest.h"

namespace {

using data::Currency;
using data::Value;

class ClubRules : public CoreDbTest {
protected:
  // Agreement 7 is fully paid (1000 + 150 tax - 50 discount = 1100 credited), agreement 9 owes 200
  // + 30 - 100 = 130, and customer 1 has two agreements whose terms overlap; the tests below rely
  // on these figures.
  void SetUp() override {
    CoreDbTest::SetUp();
    CreateTables({"Cust", "Cust_ledger", "Agr", "Cust_Trans", "Agr_Log"});
    db().execute("Insert Into Cust (Cust_id, Cust_name, Debits, Credits) Values "
                 "(1, 'Salem', 500, 650.5), (2, 'Huda', 300, 100)");
    db().execute("Insert Into Cust_ledger (Cust_id, Year_id, Month_id, End_debits, End_credits) "
                 "Values (1, 2024, 3, 1000, 250.25)");
    db().execute("Insert Into Agr (Agr_id, Cust_id, Date_start, Date_end, Total_cost, TaxAmount, "
                 "Disc_a, Credits) Values (7, 1, 20240101, 20241231, 1000, 150, 50, 1100), "
                 "(5, 1, 20240601, 20250531, 800, 0, 0, 300), "
                 "(9, 2, 20240101, 20240131, 200, 30, 0, 100)");
    ConnectSession();
  }
};

TEST_P(ClubRules, BalancesAndTheirTexts) {
  // Year and month 0 take the customer's running totals, 500 - 650.5 = -150.5; a year and month
  // read that ledger row's end figures instead, 1000 - 250.25 = 749.75.
  EXPECT_EQ(CustBalance(0, 0, Currency::fromInt(1)), Currency::fromDouble(-150.5));
  EXPECT_EQ(CustBalance(2024, 3, Currency::fromInt(1)), Currency::fromDouble(749.75));
  EXPECT_EQ(CustBalance(2024, 4, Currency::fromInt(1)), Currency());  // no row
  // A negative balance reads as Creditor with its absolute value, a positive one as Debitor;
  // customer 2 gives 300 - 100 = 200.
  EXPECT_EQ(CustBalanceText(0, 0, Currency::fromInt(1)), "150.5 Creditor");
  EXPECT_EQ(CustBalanceText(0, 0, Currency::fromInt(2)), "200 Debitor");
  EXPECT_EQ(AgrBalanceText(Currency::fromInt(7)), "");  // fully paid
  EXPECT_EQ(AgrBalanceText(Currency::fromInt(9)), "130 Debitor");
  EXPECT_EQ(AgrBalanceText(Currency()), "");
  EXPECT_TRUE(s.errors().empty());

  // A year without a month is refused: the result is zero and one error, headed by the routine's
  // name, is recorded.
  EXPECT_EQ(CustBalance(2024, 0, Currency::fromInt(1)), Currency());
  EXPECT_EQ(s.errors(), std::vector<std::string>{"[CustBalance]\r\nYou can ignore both year and "
                                                 "month or specify both of them."});
}

TEST_P(ClubRules, CustomerNumbersAndAgreementsOnADate) {
  std::string text = "2";
  // A valid existing number is left as typed; any other text, including ones carrying SQL, answers
  // false and is cleared.
  EXPECT_TRUE(CustExists(text));
  EXPECT_EQ(text, "2");
  for (const char* typed : {"3", "1 or 1=1", "1) Or (1=1", "abc"}) {
    text = typed;
    EXPECT_FALSE(CustExists(text)) << typed;
    EXPECT_EQ(text, "") << typed;
  }
  text.clear();
  EXPECT_FALSE(CustExists(text));

  // The answer is the agreement whose start and end enclose the date, or 0 when none does.
  EXPECT_EQ(AgrIdAtDate(1, 20240301), 7);
  EXPECT_EQ(AgrIdAtDate(1, 20240701), 5);  // two agreements run then: the lowest number
  EXPECT_EQ(AgrIdAtDate(1, 20241231), 5);
  EXPECT_EQ(AgrIdAtDate(1, 20250601), 0);
  EXPECT_EQ(AgrIdAtDate(2, 20240131), 9);  // ends included
}

TEST_P(ClubRules, AttendanceTimesTable) {
  // Customer 1 has three rows on the tested day, row 13 still open with time out 0. Customer 2's
  // row and customer 1's row on the next day both cover 480-540 but must not count, as the 420-480
  // and 401-539 cases show.
  db().execute("Insert Into Cust_Trans (Cust_id, Agr_id, Trans_date, Trans_id, Time_in, Time_out) "
               "Values (1, 7, 20240510, 11, 540, 600), (1, 7, 20240510, 12, 240, 400), "
               "(1, 7, 20240510, 13, 700, 0), (2, 9, 20240510, 1, 480, 540), "
               "(1, 7, 20240511, 1, 480, 540)");
  const struct {
    int transId, in, out;
    bool ok;
  } cases[] = {
      {0, 480, 540, false},   // ends at the minute another begins: overlap
      {0, 300, 360, false},   // inside 240-400
      {0, 200, 450, false},   // around 240-400
      {0, 610, 650, true},
      {12, 250, 390, true},   // row 12 does not clash with itself
      {0, 700, 720, false},   // the open check-in still repeats its time in
      {0, 690, 700, false},   // ... and its time in as a time out
      {0, 420, 480, true},
      {0, 401, 539, true},
  };
  // With false as the last argument a refusal records nothing, which the check after the loop
  // confirms; 401-539 leaves one minute free on each side of its neighbours and passes.
  for (const auto& c : cases)
    EXPECT_EQ(ValidateCustTransTimes({Currency::fromInt(1), c.transId, 20240510, c.in, c.out}, false),
              c.ok)
        << c.in << "-" << c.out;
  EXPECT_TRUE(s.errors().empty());
}

TEST_P(ClubRules, AttendanceRefusalsSayWhy) {
  db().execute("Insert Into Cust_Trans (Cust_id, Agr_id, Trans_date, Trans_id, Time_in, Time_out) "
               "Values (1, 7, 20240510, 11, 540, 600), (1, 7, 20240510, 13, 700, 0)");
  // With AM/PM times on, 480 and 780 minutes show as 08:00a and 01:00p in the clash message.
  s.session.AppSetup.TimeAM_PM = true;
  // With true, each refusal records its message and then throws SilentAbort, so four throws leave
  // four messages; the time in carrying SQL answers false without a message.
  EXPECT_THROW(ValidateCustTransTimes("1", 0, "20240510", "480", "780", true), data::SilentAbort);
  EXPECT_THROW(ValidateCustTransTimes("1", 0, "20240510", "700", "720", true), data::SilentAbort);
  EXPECT_THROW(ValidateCustTransTimes("1", 0, "20240510", "650", "700", true), data::SilentAbort);
  EXPECT_THROW(ValidateCustTransTimes("1", 0, "2024-05-10", "650", "700", true), data::SilentAbort);
  EXPECT_FALSE(ValidateCustTransTimes("1", 0, "20240510", "9 or 1=1", "700", false));
  EXPECT_TRUE(ValidateCustTransTimes("1", 0, "20240510", "610", "650", true));
  EXPECT_EQ(s.errors(),
            (std::vector<std::string>{
                "Date or time confilict with employee transactions(10-05-2024 )(Timein:08:00a "
                "TimeOut:01:00p)",
                "Time in repeted (10-05-2024 )", "Time out repeted (10-05-2024 )",
                "\"2024-05-10\" is not a valid number"}));
}

TEST_P(ClubRules, AgreementLogFromTheAgreementRow) {
  // User 4 must appear as User_ID of the written log row.
  s.session.UserInfo.User_id = 4;
  std::unique_ptr<Tx60ADODataSet> agr;
  OpenDataSet("Agr_Edit", agr, "Agr", "Select * From Agr Where Agr_id = 9", false);
  ASSERT_TRUE(agr);
  // A log row of another agreement numbered 40000 makes the next number 40001, so numbers are
  // taken across the whole table and go past 16 bits.
  db().execute("Insert Into Agr_Log (Agr_id, Trans_id) Values (1, 40000)");  // beyond 16 bits

  TAgrLog log;
  ClearAgrLog(log);
  log.Is_MemeberChange = true;
  log.Is_Edit = true;
  // Filling copies the agreement row's customer, end date, cost and tax into the log, picks kind 3
  // from the two flags, and writes the row because the last argument is true.
  EXPECT_TRUE(FillAgrLog(*agr, log, true));
  EXPECT_EQ(log.Agr_id, 9);
  EXPECT_EQ(log.MoType_ID, 3);
  EXPECT_EQ(log.Trans_id, 0);  // the caller's record is not changed by the write
  const auto row = db().query("Select * From Agr_Log Where Agr_id = 9");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row.value(0, "Trans_id").asInteger(), 40001);
  EXPECT_EQ(row.value(0, "ModType").asString(), "Edit Membership");
  EXPECT_EQ(row.value(0, "Cust_id").asInteger(), 2);
  EXPECT_EQ(row.value(0, "Date_end").asInteger(), 20240131);
  EXPECT_EQ(row.value(0, "Total_cost").asCurrency(), Currency::fromInt(200));
  EXPECT_EQ(row.value(0, "TaxAmount").asCurrency(), Currency::fromInt(30));
  EXPECT_EQ(row.value(0, "Is_MemeberChange").asInteger(), 1);
  EXPECT_EQ(row.value(0, "Is_Edit").asInteger(), 1);
  EXPECT_EQ(row.value(0, "Is_Add").asInteger(), 0);
  EXPECT_EQ(row.value(0, "status_ID").asInteger(), 3);
  EXPECT_EQ(row.value(0, "User_ID").asInteger(), 4);
  // MoDDate is the write date as a yyyymmdd number.
  EXPECT_GT(row.value(0, "MoDDate").asInteger(), 20240000);

  // Texts go in as they are, quotes included.
  TAgrLog other;
  other.Agr_id = 9;
  other.Is_OtherCost = other.Is_Add = true;
  other.OtherCostDescription = "Locker for O'Neil; 'x'";
  SetAgrLogKind(other);
  // This second write takes the next number, 40002.
  EXPECT_TRUE(WriteAgrLog(other));
  EXPECT_EQ(db().query("Select OtherCostDescription From Agr_Log Where Trans_id = 40002")
                .rows[0][0].asString(),
            "Locker for O'Neil; 'x'");
  {
    // A log that cannot be written is reported to the caller, never taken as written.
    data::ExpectSwallowedErrors expected;
    // Dropping the table makes the insert fail; the scope counts the swallowed errors, and exactly
    // one is expected.
    db().execute("Drop Table Agr_Log");
    TAgrLog lost;
    ClearAgrLog(lost);
    lost.Is_MemeberChange = lost.Is_Edit = true;
    EXPECT_FALSE(FillAgrLog(*agr, lost, true));
    EXPECT_TRUE(FillAgrLog(*agr, lost, false));  // nothing to write, nothing failed
    EXPECT_EQ(expected.count(), 1u);
  }
}

TEST_P(ClubRules, TwoSessionsWritingTheLogKeepEveryRow) {
  constexpr int kEach = 15;
  // Each writer opens its own session and connection through TCoreSessionScope; an ASSERT_TRUE
  // failing inside the lambda only leaves the lambda.
  auto writer = [&](int agr) {
    TCoreSession session;
    TCoreSessionScope scope(session);
    session.Conn.ConnectionString = connectionString();
    session.Conn.Open();
    for (int i = 0; i < kEach; ++i) {
      TAgrLog log;
      log.Agr_id = agr;
      log.Is_Sevice = true;
      SetAgrLogKind(log);
      ASSERT_TRUE(WriteAgrLog(log));
    }
  };
  std::thread a(writer, 7), b(writer, 9);
  a.join();
  b.join();
  // 30 rows, 30 distinct numbers and a maximum of 30 on a table that began empty mean the two
  // writers together used 1 to 30 with no duplicate or gap.
  const auto r = db().query("Select Count(*), Count(Distinct Trans_id), Max(Trans_id) From Agr_Log");
  EXPECT_EQ(r.rows[0][0].asInteger(), 2 * kEach);
  EXPECT_EQ(r.rows[0][1].asInteger(), 2 * kEach);
  EXPECT_EQ(r.rows[0][2].asInteger(), 2 * kEach);
}

// The TEST_P cases above run only once this instantiates the suite.
MORVANELL_ON_BOTH_ENGINES(ClubRules);

}  // namespace
