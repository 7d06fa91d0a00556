/*
 * Drives the sound-loading dialog through its stages. The first show starts decoding, and the
 * decoder's finish event prepares the card sound and starts the transfer worker. The worker's
 * posted messages then swap the busy view for the counted bar, advance the bar and end the dialog.
 * Finish is the single exit: m_finishing lets it run once, and the overridden done and closeEvent
 * only let the dialog close after the flag is set. Each failure goes through Finish with a
 * message, and an empty message means success.
 */
#include "ui/pages/SaveSoundToDeviceProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/device/NvAudioProtocol.h"
#include "core/sound/CardSound.h"
#include "core/sound/MasterVolume.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/NvProgress.h"

namespace k9 {

namespace {
// Every text of this dialog is translated in the "sendDataDialog" context.
QString Tr(const char* text) { return QCoreApplication::translate("sendDataDialog", text); }
}  // namespace

CSaveSoundToDeviceProgressDlg::CSaveSoundToDeviceProgressDlg(const QString& source, int slot, int volume,
                                                             bool sourceIsResource,
                                                             CNvAudioProtocol* protocol, QWidget* parent)
    : QDialog(parent),
      m_slot(slot),
      m_volume(volume),
      m_source(source),
      m_sourceIsResource(sourceIsResource),
      m_protocol(protocol) {
    setObjectName(QStringLiteral("XML_SENDDATA"));
    setWindowTitle(Tr("载入设备"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(360, 120);

    auto* root = new QVBoxLayout(this);
    m_waitingTip = new QWidget(this);
    m_waitingTip->setObjectName(QStringLiteral("waitting_tip"));
    auto* waiting = new QVBoxLayout(m_waitingTip);
    auto* busy = new QProgressBar(m_waitingTip);
    busy->setRange(0, 0);  // a moving bar while nothing can be counted
    busy->setTextVisible(false);
    m_tip = new QLabel(Tr("正在解码特效文件..."), m_waitingTip);
    m_tip->setObjectName(QStringLiteral("txt_tip"));
    m_tip->setAlignment(Qt::AlignCenter);
    waiting->addWidget(busy);
    waiting->addWidget(m_tip);

    m_sendProgress = new QWidget(this);
    m_sendProgress->setObjectName(QStringLiteral("send_progress"));
    auto* sending = new QVBoxLayout(m_sendProgress);
    m_bar = new ui::NvProgress(m_sendProgress);
    m_bar->setObjectName(QStringLiteral("mood_effect"));
    m_bar->SetShowPercent(1);
    sending->addWidget(m_bar);
    // Stays hidden until the worker reports the total length with kMsgSoundTransfer1.
    m_sendProgress->hide();

    root->addWidget(m_waitingTip);
    root->addWidget(m_sendProgress);
}

// The members end in reverse order: the transfer worker is stopped and joined, the decoder
// deletes its temporary files, and the loading flag is cleared last.
CSaveSoundToDeviceProgressDlg::~CSaveSoundToDeviceProgressDlg() = default;

void CSaveSoundToDeviceProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Work starts only once the dialog is visible, and a later re-show does not start a second
    // decode and transfer.
    if (!m_started) {
        m_started = true;
        Init();
    }
}

void CSaveSoundToDeviceProgressDlg::Init() {
    // The subscription is made before the decoder is started, so its finish event cannot arrive
    // unheard.
    NotifyCenter::Instance().Subscribe<EventDecoderFinsh>(
        this, [this](const EventDecoderFinsh& e) { OnDecoderFinished(e); });
    const int master = ReadMasterVolumePercent();
    m_gainPercent = SoundGainPercent(m_volume, master);
    K9_TRACE("loading %s into slot %d: volume %d, master %d%%, gain %d%%", qUtf8Printable(m_source), m_slot,
             m_volume, master, m_gainPercent);
    // If the decoder cannot start, the dialog closes at once with the decode-failure message.
    if (!m_decoder.Start(m_source, m_gainPercent, m_sourceIsResource, this)) {
        Finish(Tr("特效解码失败"));
        return;
    }
    m_tip->setText(Tr("正在解码特效文件..."));
}

void CSaveSoundToDeviceProgressDlg::OnDecoderFinished(const EventDecoderFinsh& event) {
    // Events from other senders are ignored, and so is anything that arrives after Finish has
    // begun. Status 0 means decoding failed.
    if (event.Sender() != this || m_finishing) return;
    if (event.status == 0) {
        Finish(Tr("特效解码失败"));
        return;
    }
    const bool prepared = PrepareCardSound(event.wavPath, &m_sound);
    // Cleanup runs before the result is checked, so the temporary files are removed on both paths.
    m_decoder.Cleanup();  // the raw PCM and the decoded WAV go here
    if (!prepared) {
        Finish(Tr("特效载入失败"));
        return;
    }
    m_tip->setText(Tr("正在等待设备接受数据..."));
    ICommDeviceMgmt* mgmt = m_protocol != nullptr ? m_protocol->GetDeviceMgmt() : nullptr;
    // With no protocol the frame length falls back to kFrameLength, but mgmt is then null as well
    // and the check below ends the dialog.
    const int frameLength = m_protocol != nullptr ? m_protocol->GetFrameLength() : kFrameLength;
    if (mgmt == nullptr) {
        Finish(Tr("载入特效失败"));  // no card link: the card cannot acknowledge anything
        return;
    }
    // Only a failure to create the worker thread is reported here, with its own caption. The
    // outcome of the transfer arrives later as kMsgSoundTransfer3.
    if (!m_transfer.Start(mgmt, frameLength, m_slot, m_sound, this)) {
        Finish(Tr("创建线程失败"), Tr("错误"));
    }
}

void CSaveSoundToDeviceProgressDlg::customEvent(QEvent* event) {
    if (event->type() != WindowMessageEvent::Type()) return QDialog::customEvent(event);
    const auto* m = static_cast<const WindowMessageEvent*>(event);
    switch (m->Message()) {
        case kMsgSoundTransfer1:
            m_waitingTip->hide();
            m_sendProgress->show();
            // LParam carries the total. The bar restarts at 0 and the busy view gives way to the
            // counted one.
            m_bar->SetRange(0, int(m->LParam()));
            m_bar->SetValue(0);
            break;
        case kMsgSoundTransfer2:
            // WParam carries the amount sent so far.
            m_bar->SetValue(int(m->WParam()));
            break;
        case kMsgSoundTransfer3:
            // A non-zero WParam means the transfer failed. Zero ends with an empty text, which
            // gives Accepted and no message box.
            Finish(m->WParam() != 0 ? Tr("载入特效失败") : QString());
            break;
        default:
            break;
    }
}

void CSaveSoundToDeviceProgressDlg::Finish(const QString& text, const QString& caption) {
    if (m_finishing) return;
    m_finishing = true;
    QWidget* owner = parentWidget();
    // Calls the base done directly; the override below would also pass, because m_finishing is
    // already set. The message box is shown after the dialog has closed, parented to the dialog's
    // parent.
    QDialog::done(text.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
    if (!text.isEmpty()) {
        if (caption.isEmpty()) {
            AppMessageBox(owner, text);
        } else {
            AppMessageBox(owner, text, caption);
        }
    }
}

void CSaveSoundToDeviceProgressDlg::done(int result) {
    // Ignored until Finish has started, so nothing but Finish can end the dialog.
    if (m_finishing) QDialog::done(result);
}

void CSaveSoundToDeviceProgressDlg::closeEvent(QCloseEvent* event) {
    if (m_finishing) {
        QDialog::closeEvent(event);
    } else {
        // Close requests are ignored while work is in progress, which keeps the window open.
        event->ignore();
    }
}

}  // namespace k9
