#pragma once
// CSaveSoundToDeviceProgressDlg: the modal dialog that loads a sound into one of the card's three
// custom sound slots. When shown it decodes the sound (scaled by the sound pad volume and the
// system's master volume), converts and compresses it, and hands it to the transfer worker, whose
// progress it shows: "waitting_tip" (busy bar and "txt_tip") until the card accepts the begin
// frame, then "send_progress" with the bar "mood_effect". The user cannot close or cancel it; it
// closes itself when the transfer ends or any stage fails, showing the failure in a message box.
// While the object exists the application's sounds-are-being-loaded flag is set (the tray's Exit
// is refused, further loads are ignored).
//
// UI thread only. The decoder reports through the notify centre, the transfer worker by posted
// messages 8889 / 8828 / 8842. The destructor stops both workers and deletes every temporary file.

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "core/sound/LibmadDecoder.h"
#include "core/sound/SoundLoadFlag.h"
#include "core/sound/SoundTransfer.h"

class QLabel;
class QWidget;

namespace ui {
class NvProgress;
}

namespace k9 {

class CNvAudioProtocol;
struct EventDecoderFinsh;

class CSaveSoundToDeviceProgressDlg : public QDialog {
    Q_OBJECT
  public:
    // `source` is a file path, or with `sourceIsResource` the name of a built-in clip; `slot` 1…3;
    // `volume` the sound pad volume 0…100. `protocol` (not owned) reaches the card.
    CSaveSoundToDeviceProgressDlg(const QString& source, int slot, int volume, bool sourceIsResource,
                                  CNvAudioProtocol* protocol, QWidget* parent = nullptr);
    ~CSaveSoundToDeviceProgressDlg() override;

    int GainPercent() const { return m_gainPercent; }

  public Q_SLOTS:
    // The user's ways of closing (Esc, the window's close) are consumed.
    void reject() override {}
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    void Init();
    void OnDecoderFinished(const EventDecoderFinsh& event);
    // Closes the dialog and shows `text` (empty: nothing).
    void Finish(const QString& text, const QString& caption = {});

    CSoundLoadScope m_loading;  // first: set for the object's whole life
    CLibmadDecoder m_decoder;
    int m_slot;
    int m_volume;
    QString m_source;
    bool m_sourceIsResource;
    CNvAudioProtocol* m_protocol;
    QByteArray m_sound;
    CSoundTransfer m_transfer;
    int m_gainPercent = 0;
    bool m_started = false;
    bool m_finishing = false;

    QWidget* m_waitingTip = nullptr;
    QWidget* m_sendProgress = nullptr;
    ui::NvProgress* m_bar = nullptr;
    QLabel* m_tip = nullptr;
};

}  // namespace k9
