/*
 * Wires an update::JobBoard to subscribers. The board reports through one Sink per job kind and an
 * Idle listener, and it starts workers through a SeamLauncher that puts the engine's seams on each
 * thread. RunUpdate records each row's address and hands an environment and workers to
 * update::StartJobs, while RecoverFw starts the USB job in slot 0. The sinks track which rows have
 * a running job, and IsIdle combines that with the board's slots.
 */
#include "engine/engine.h"

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "discovery/rediscovery.h"
#include "engine/finding.h"
#include "engine/scanner_state.h"
#include "update/recovery_workflow.h"
#include "update/slot_table.h"
#include "update/update_workflow.h"
#include "update/wia_control.h"

namespace refloq::engine {
namespace {

WallTime Now() { return std::chrono::system_clock::now(); }

}  // namespace

// The reports of one kind of job, turned into events.
class Engine::Sink final : public update::JobReportSink {
 public:
  // Holds the rows whose job began and has not yet written its final report; there is one instance
  // per JobKind.
  Sink(Engine& engine, JobKind kind) : engine_(engine), kind_(kind) {}

  void JobBegan(int row, const link::DeviceAddress& address) override {
    {
      std::lock_guard lock(mutex_);
      // The row is recorded before the event goes out, so IsIdle already counts the job while
      // subscribers hear of it.
      began_.insert(row);
    }
    const JobStartedEvent event{kind_, row, address, Now()};
    engine_.Emit([&](RunListener& l) { l.OnJobStarted(event); });
  }

  void WriteJobReport(int row, const JobReport& report) override {
    const link::DeviceAddress address = engine_.AddressOf(kind_, row);
    const WallTime now = Now();
    const JobReportedEvent reported{kind_, row, address, report, now};
    engine_.Emit([&](RunListener& l) { l.OnJobReported(reported); });
    if (!report.is_final()) {
      // A cleared row is about to get a new job (or none).
      if (report.is_cleared()) {
        std::lock_guard lock(mutex_);
        began_.erase(row);
      }
      return;
    }
    bool had_job = false;
    {
      std::lock_guard lock(mutex_);
      // had_job is false for a row whose final report came without a JobBegan, such as a row that
      // was never allowed to start.
      had_job = began_.erase(row) > 0;
    }
    const JobEndedEvent ended{
        kind_,          row,          address, report.outcome,
        report.text_id, report.cause, had_job, now};
    engine_.Emit([&](RunListener& l) { l.OnJobEnded(ended); });
    // Wakes WaitUntilIdle so it checks IsIdle again at once.
    engine_.Wake();
  }

  // Whether every job that began has written its final report.
  bool NoneRunning() {
    std::lock_guard lock(mutex_);
    return began_.empty();
  }

 private:
  Engine& engine_;
  const JobKind kind_;
  std::mutex mutex_;
  std::set<int> began_;
};

// Starts each worker with the engine's seams installed on its thread.
class Engine::SeamLauncher final : public update::ThreadLauncher {
 public:
  SeamLauncher(update::ThreadLauncher& inner,
               const platform::ThreadSeams& seams)
      : inner_(inner), seams_(seams) {}
  bool Launch(std::function<void()> body, std::thread& thread) override {
    return inner_.Launch(
        [this, body = std::move(body)] {
          const platform::ThreadSeamsScope scope(&seams_);
          body();
        },
        thread);
  }

 private:
  update::ThreadLauncher& inner_;
  const platform::ThreadSeams& seams_;
};

class Engine::Idle final : public update::IdleListener {
 public:
  explicit Idle(Engine& engine) : engine_(engine) {}
  void JobsIdle() override {
    engine_.Emit([](RunListener& l) { l.OnIdle(); });
    engine_.Wake();
  }

 private:
  Engine& engine_;
};

// Members are built in declaration order, so both sinks and idle_ exist before board_ takes
// references to them. With no launcher in the context, the default one is wrapped.
Engine::Engine(EngineContext context)
    : context_(std::move(context)),
      update_sink_(std::make_unique<Sink>(*this, JobKind::kUpdate)),
      recover_sink_(std::make_unique<Sink>(*this, JobKind::kRecoverFw)),
      idle_(std::make_unique<Idle>(*this)),
      board_(std::make_unique<update::JobBoard>(*update_sink_, *idle_)),
      launcher_(std::make_unique<SeamLauncher>(
          context_.launcher != nullptr ? *context_.launcher
                                       : update::DefaultThreadLauncher(),
          context_.seams)) {}

Engine::~Engine() { Close(); }

void Engine::Subscribe(RunListener& listener) {
  // Not locked, and Emit walks the list without a lock, so subscribing belongs before any run
  // starts.
  listeners_.push_back(&listener);
}

void Engine::Emit(const auto& call) {
  for (RunListener* listener : listeners_) call(*listener);
}

link::DeviceAddress Engine::AddressOf(JobKind kind, int row) const {
  // A Recover FW job is always on the USB scanner; an update row that was never recorded also
  // falls back to the USB address.
  if (kind == JobKind::kRecoverFw) return link::DeviceAddress::Usb();
  std::lock_guard lock(rows_mutex_);
  const auto it = update_rows_.find(row);
  return it != update_rows_.end() ? it->second : link::DeviceAddress::Usb();
}

void Engine::RunUpdate(const RunRequest& request) {
  const platform::ThreadSeamsScope seams = OnThisThread();
  std::vector<update::CheckedRow> rows;
  {
    std::lock_guard lock(rows_mutex_);
    for (const RunScanner& scanner : request.scanners) {
      // A row given again in a later run now maps to its new address.
      update_rows_.insert_or_assign(scanner.row, scanner.address);
      rows.push_back({scanner.row, scanner.address});
      // A USB job is marked only when the row has a slot and that slot is free. Close restores the
      // still-image service only after such a mark.
      const bool job = update::SlotTable::InRange(scanner.row) &&
                       !board_->slots().IsBusy(scanner.row);
      if (job && scanner.address.is_usb()) usb_job_started_ = true;
    }
  }
  update::UpdateEnvironment environment;
  environment.firmware = request.image.bytes;
  environment.firmware_owner = request.image.owner;
  environment.wait_for_wake = request.options.wait_for_wake;
  environment.enable_downgrade = request.options.enable_downgrade;
  environment.dry_run = request.options.dry_run;
  environment.steps = context_.steps;
  // The notices go to the subscribers, which outlive every job.
  environment.rediscover =
      [this](std::string_view wanted_id) -> std::optional<link::DeviceAddress> {
    const auto found = discovery::RediscoverDevice(wanted_id);
    if (found) return *found;
    for (const SearchNotice& notice : NoticesOfRediscovery(found.cause())) {
      Emit([&](RunListener& l) { l.OnNotice(notice); });
    }
    return std::nullopt;
  };

  update::JobWorkers workers;
  workers.update = update::MakeUpdateWorker(environment);
  if (!request.options.dry_run) {
    workers.usb_recovery = update::MakeRecoveryUsbWorker(environment);
  }
  workers.query_usb_status = [this] {
    const UsbState state = QueryUsbStatus();
    Emit([state](RunListener& l) { l.OnUsbStateRead(state); });
    return state;
  };
  update::StartJobs(*board_, rows, workers, *launcher_, request.options.limits);
}

bool Engine::RecoverFw(const RunImage& image) {
  const platform::ThreadSeamsScope seams = OnThisThread();
  {
    std::lock_guard lock(rows_mutex_);
    // A free slot 0 means the Recover FW job can start there, which counts as a USB job for Close.
    if (!board_->slots().IsBusy(0)) usb_job_started_ = true;
  }
  update::UpdateEnvironment environment;
  environment.firmware = image.bytes;
  environment.firmware_owner = image.owner;
  environment.steps = context_.steps;
  return update::StartRecoverFw(*board_, *recover_sink_, environment,
                                *launcher_);
}

std::vector<link::DeviceAddress> Engine::RequestStop() {
  return board_->RequestStop();
}

bool Engine::StopRequested() const { return board_->StopRequested(); }

bool Engine::SlotBusy(int row) const { return board_->slots().IsBusy(row); }

bool Engine::AnyJobBusy() const { return board_->slots().AnyBusy(); }

bool Engine::ImageUnderWay() const { return board_->AnyImageUnderWay(); }

void PutBackStillImageService() { update::PutBackStillImageService(); }

bool Engine::IsIdle() const {
  return !board_->slots().AnyBusy() && update_sink_->NoneRunning() &&
         recover_sink_->NoneRunning();
}

void Engine::Wake() {
  { std::lock_guard lock(idle_mutex_); }
  idle_cv_.notify_all();
}

void Engine::WaitUntilIdle() {
  std::unique_lock lock(idle_mutex_);
  // A job frees its slot around its final report: look again now and then
  // rather than rely on one more notification.
  while (!IsIdle()) idle_cv_.wait_for(lock, std::chrono::milliseconds(20));
}

void Engine::Close() {
  {
    std::lock_guard lock(rows_mutex_);
    // Checked and set under rows_mutex_, so a second Close, such as the destructor's after an
    // explicit one, returns at once.
    if (closed_) return;
    closed_ = true;
  }
  board_->slots().WaitForWorkers(100, 1000);
  // Without a USB job, the still-image service is left alone.
  if (!usb_job_started_) return;
  const platform::ThreadSeamsScope seams = OnThisThread();
  // The start type the first USB job found comes back (not forced to
  // automatic).
  update::PutBackStillImageService();
}

}  // namespace refloq::engine
