// Gathering a search's answers: which ProbeMatches give an address to ask,
// and each address once per search.
#include "discovery/search_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/wsd_messages.h"

namespace refloq::discovery {
namespace {

// Serves both as the id Take is told belongs to the search's own probe and as the default
// relates_to of each answer, so an answer relates to the probe unless a case says otherwise.
constexpr std::string_view kId = "0123ABCD-4567-89EF-0123-456789ABCDEF";

// The defaults make an answer the search should accept, so each case changes only the part it is
// about.
std::string Answer(std::string_view address,
                   std::string_view model = "QLM-8800Z",
                   std::string_view relates_to = kId) {
  return sim::BuildProbeMatch({std::string(relates_to), "0", "1234",
                               std::string(address), std::string(model)});
}

std::vector<std::string> Texts(const std::vector<link::DeviceAddress>& all) {
  std::vector<std::string> texts;
  for (const auto& address : all) texts.push_back(address.Text());
  return texts;
}

TEST(SearchAnswersTest, EachIpv4AddressOnceWhateverItsSpelling) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> addresses;
    // From the cases: matches counts answers with the right probe id and model and a non-empty
    // address, while unreadable counts addresses that are not IPv4, the empty one included.
    int matches;
    int unreadable;
  };
  const Case cases[] = {
      {"one", {Answer("10.0.0.7")}, {"10.0.0.7"}, 1, 0},
      {"twice", {Answer("10.0.0.7"), Answer("10.0.0.7")}, {"10.0.0.7"}, 2, 0},
      {"another spelling",
       {Answer("10.0.0.7"), Answer("010.000.0.7")},
       {"10.0.0.7"},
       2,
       0},
      {"in arrival order",
       {Answer("10.0.0.9"), Answer("10.0.0.7")},
       {"10.0.0.9", "10.0.0.7"},
       2,
       0},
      {"USB is no network address", {Answer("USB")}, {}, 1, 1},
      {"a host name", {Answer("scanner.local")}, {}, 1, 1},
      {"empty: no match counted", {Answer("")}, {}, 0, 1},
      {"another model", {Answer("10.0.0.7", "QLM-8800")}, {}, 0, 0},
      {"another probe",
       {Answer("10.0.0.7", "QLM-8800Z",
               "FFFFFFFF-4567-89EF-0123-456789ABCDEF")},
       {},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchAnswers answers;
    for (const auto& answer : c.answers) answers.Take(answer, kId);
    // TakeNew returns the addresses in the order their first answer arrived.
    EXPECT_EQ(Texts(answers.TakeNew()), c.addresses);
    EXPECT_EQ(answers.matches(), c.matches);
    EXPECT_EQ(answers.unreadable(), c.unreadable);
  }
}

TEST(SearchAnswersTest, HandsOutOnlyNewAddressesUpToItsBound) {
  SearchAnswers answers(3);
  answers.Take(Answer("10.0.0.1"), kId);
  EXPECT_EQ(Texts(answers.TakeNew()), std::vector<std::string>{"10.0.0.1"});
  answers.Take(Answer("10.0.0.1"), kId);
  EXPECT_TRUE(answers.TakeNew().empty()) << "asked in an earlier cycle";
  for (const char* address : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
    answers.Take(Answer(address), kId);
  }
  EXPECT_EQ(Texts(answers.TakeNew()),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
}

}  // namespace
}  // namespace refloq::discovery
