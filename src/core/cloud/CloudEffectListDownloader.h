#pragma once
// CCloudEffectListDownloader: fetches the list of cloud effects and raises
// EventThreadCloudEffectFinishEvent with a pointer to its list (success only when the list was
// read). A stopped worker raises no event.
//
// Threads: construct, Start, Stop and destroy on the UI thread; List() and the results are read
// after the worker ended (in the event's handler).

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "core/base/ThreadObject.h"
#include "core/model/CloudEffectRecord.h"

namespace k9 {

class CCloudEffectListDownloader : public CThreadObject {
  public:
    CCloudEffectListDownloader();
    ~CCloudEffectListDownloader() override;

    const std::vector<CloudEffectRecord>& List() const { return m_list; }
    bool Succeeded() const { return m_success.load(); }
    QString ErrorText() const { return m_error; }
    void SetRaiseEvent(bool on) { m_raiseEvent = on; }

  protected:
    void Run() override;
    void OnStopRequested() override { m_abort = true; }

  private:
    std::unique_ptr<char[]> m_buffer;
    int m_bufferSize = 0;
    std::vector<CloudEffectRecord> m_list;
    bool m_raiseEvent = true;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_success{false};
    QString m_error;  // written by Run() before it ends
};

}  // namespace k9
