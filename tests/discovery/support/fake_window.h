/*
 * Stands in for the discovery window's surroundings: FakeWindow hands two FakeList tables, a
 * RecordingMessages sink and EnglishText to a real DiscoveryWindow. Each fake keeps what the
 * window writes under its own mutex, and Rows and Shown return copies, so a test can read them
 * while a search writes from another thread. Row and Message compare by value and print through
 * PrintTo, so EXPECT_EQ can check them and a failure shows readable fields. kNotFound, kBusy,
 * kAdded and kNoTemplate are ready-made Message values to compare against.
 */
#pragma once
// The window as the discovery tests see it: two tables of rows, the
// message boxes shown, and the English texts of the string table.
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "discovery/discovery_window.h"
#include "texts/string_ids.h"

namespace refloq::discovery::testing {

struct Row {
  std::string address;
  std::string status;
  friend bool operator==(const Row&, const Row&) = default;
  friend void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.address << ", " << row.status << "}";
  }
};

struct Message {
  std::string text;
  std::string caption;
  friend bool operator==(const Message&, const Message&) = default;
  friend void PrintTo(const Message& message, std::ostream* out) {
    *out << "{" << message.text << ", " << message.caption << "}";
  }
};

class FakeList : public DeviceList {
 public:
  int RowCount() const override {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
  }
  // Parses the stored text back into an address; rows_.at throws std::out_of_range for a row past
  // the end.
  std::optional<link::DeviceAddress> AddressAt(int row) const override {
    std::lock_guard lock(mutex_);
    return link::DeviceAddress::Parse(
        rows_.at(static_cast<std::size_t>(row)).address);
  }
  // The row's status as its English text ("Ready"), or the id's digits.
  void AppendRow(const link::DeviceAddress& address,
                 int status_text_id) override {
    std::lock_guard lock(mutex_);
    // Example: kTextReady is stored as "Ready" and any other id, such as 134, as "134", so tests
    // compare plain strings.
    rows_.push_back({address.Text(), status_text_id == texts::kTextReady
                                         ? std::string("Ready")
                                         : std::to_string(status_text_id)});
  }
  std::vector<Row> Rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Row> rows_;
};

class RecordingMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, std::string_view caption) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({std::string(text), std::string(caption)});
  }
  std::vector<Message> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Message> shown_;
};

// The English texts of the string table that discovery shows.
inline std::string EnglishText(int id) {
  static const std::map<int, std::string> texts = {
      {113, "Ready"},
      {133, "Device Not Found.  Please Check."},
      {134, "Device is Busy."},
      {135, "Add IP Address Success."}};
  const auto found = texts.find(id);
  // Only these four ids have a text; any other id yields an empty string.
  return found == texts.end() ? std::string() : found->second;
}

inline const Message kNotFound{"Device Not Found.  Please Check.", ""};
inline const Message kBusy{"Device is Busy.", ""};
inline const Message kAdded{"Add IP Address Success.", ""};
inline const Message kNoTemplate{"No Send Data,Please check sample file",
                                 "Error"};

struct FakeWindow {
  FakeList device_table;
  FakeList update_table;
  RecordingMessages messages;
  // Declared last, so it is built after the three members it is given and destroyed before them.
  DiscoveryWindow window{device_table, update_table, messages, EnglishText, ""};
};

}  // namespace refloq::discovery::testing
