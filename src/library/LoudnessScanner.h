#pragma once

// Measures the loudness of library files for Sound Check, in the background:
// the files of a scan are measured on a pool of its own, bounded to one thread
// fewer than the machine has cores (the main thread keeps one), at low
// priority (each pool thread lowers itself to kBackgroundNice, so the main
// thread gets a core first; platform/BackgroundPriority.h). Results come back to the main thread in batches, at most
// every kBatchInterval and once more when the scan is done, so the owner stores its table once per batch instead of
// once per file.
//
// A new scan cancels the previous one; so does cancel(). A measurement that
// has started runs to its end, but its result is dropped. A file that cannot
// be measured gives no result (a later scan tries it again).
//
// Thread: every member on the main thread; `measure` runs on the pool threads
// and must be safe there. Deliveries run on the main thread. The destructor
// cancels and waits for the measurements that run.

#include "audio/LoudnessAnalyzer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmere {

class LoudnessScanner final : public QObject {
    Q_OBJECT

public:
    using Measure = std::function<std::optional<LoudnessAnalyzer::Measurement>(const QUrl&)>;
    struct File {
        QString path; // the track path the result is stored under
        QUrl url;
    };
    struct Result {
        QString path;
        LoudnessAnalyzer::Measurement measurement;
    };
    using Deliver = std::function<void(const QList<Result>&)>;

    static constexpr std::chrono::milliseconds kBatchInterval { 250 };

    // threads 0 picks one fewer than the ideal thread count, at least one.
    LoudnessScanner(Measure measure, Deliver deliver, int threads = 0, QObject* parent = nullptr);
    ~LoudnessScanner() override;

    // Cancels a running scan and measures these files.
    void scan(QList<File> files);
    void cancel();
    // A scan has files not measured or results not delivered yet.
    bool isRunning() const { return m_scan != nullptr; }

private:
    struct Scan;
    void flush();

    Measure m_measure;
    Deliver m_deliver;
    QThreadPool m_pool;
    QTimer m_batchTimer; // runs only while a scan does
    std::shared_ptr<Scan> m_scan;
};

} // namespace quillmere
