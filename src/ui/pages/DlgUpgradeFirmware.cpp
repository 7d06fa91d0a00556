/*
 * Runs the firmware upgrade dialog as a small state machine over a CFirmwareUpgrade task. The
 * constructor builds a frameless, translucent window and attaches the task with this dialog as its
 * message receiver. It then starts a single-shot timer that runs card detection and then the
 * update check. Each Start… method records a state in m_state before asking the task to work. The
 * task's answers arrive as posted window messages in event(), which sends stage results to OnStage
 * and progress codes to OnStatus, and OnRetry reads m_state to restart the step that last ran.
 */
#include "ui/pages/DlgUpgradeFirmware.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/firmware/FirmwareUpgrade.h"

namespace k9 {

namespace {

constexpr int kWidth = 388;
constexpr int kHeight = 250;
constexpr int kStackWidth = 330;
constexpr int kDetectTimerMs = 300;  // timer 1011

QString Tr(const char* text) { return QCoreApplication::translate("firmwareUpgrade", text); }

// One hook serves the whole process, kept in a function-local static. While it is empty,
// OnUpgradeClicked asks with a real QMessageBox.
CDlgUpgradeFirmware::ConfirmHook& Hook() {
    static CDlgUpgradeFirmware::ConfirmHook hook;
    return hook;
}

// "#RRGGBBAA" as the layouts write colours, for the style sheet.
QString CssColor(const char* rgba) {
    // Reads the hex pairs after '#' in order, so "#10203040" becomes "rgba(16,32,48,64)". The
    // input must hold all four pairs.
    const QString c = QString::fromLatin1(rgba);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.mid(1, 2).toInt(nullptr, 16))
        .arg(c.mid(3, 2).toInt(nullptr, 16))
        .arg(c.mid(5, 2).toInt(nullptr, 16))
        .arg(c.mid(7, 2).toInt(nullptr, 16));
}

}  // namespace

void CDlgUpgradeFirmware::SetConfirmHook(ConfirmHook hook) { Hook() = std::move(hook); }

// The window is frameless with a translucent background, so the only visible frame is the rounded
// rectangle that paintEvent draws.
CDlgUpgradeFirmware::CDlgUpgradeFirmware(ICommDeviceMgmt* mgmt, const QString& servicePhone, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool),
      m_task(std::make_unique<CFirmwareUpgrade>()),
      m_servicePhone(servicePhone) {
    setObjectName(QStringLiteral("DlgUpgradeFirmware"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    const QString caption = Tr("固件升级");
    setWindowTitle(caption);

    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("txt_title"));
    title->setGeometry(14, 8, 200, 24);
    title->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setProperty("id", 2);
    close->setToolTip(Tr("关闭"));
    close->setGeometry(kWidth - 36, 6, 28, 28);
    close->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    close->setIconSize(QSize(14, 14));
    close->setFlat(true);
    // Closing rejects the dialog in any state, even while an upgrade runs.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* stack = new QWidget(this);
    stack->setGeometry((kWidth - kStackWidth) / 2, 40, kStackWidth, kHeight - 52);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_msg = new QLabel(stack);
    m_msg->setObjectName(QStringLiteral("txt_msg"));
    m_msg->setWordWrap(true);
    m_msg->setAlignment(Qt::AlignCenter);
    m_currentAction = new QLabel(stack);
    m_currentAction->setObjectName(QStringLiteral("txt_currentaction"));
    m_currentAction->setWordWrap(true);
    m_currentAction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_currentAction->setStyleSheet(QStringLiteral("color:#DDDDDD;"));
    // The status line, the progress bar and both buttons start hidden; each step shows only what
    // it needs.
    m_currentAction->hide();
    m_progress = new QProgressBar(stack);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFixedSize(320, 20);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();
    m_retry = new QPushButton(Tr("重试"), stack);
    m_retry->setObjectName(QStringLiteral("btn_retry"));
    m_retry->setFixedSize(120, 30);
    m_retry->hide();
    m_upgrade = new QPushButton(Tr("立即升级"), stack);
    m_upgrade->setObjectName(QStringLiteral("btn_upgrade"));
    m_upgrade->setFixedSize(120, 30);
    m_upgrade->hide();

    column->addStretch(1);
    column->addWidget(m_msg);
    column->addWidget(m_currentAction);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_upgrade, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Sets the info colour on the empty message, so text shown later starts in that colour.
    ShowMessage(QString(), false);

    connect(m_retry, &QPushButton::clicked, this, &CDlgUpgradeFirmware::OnRetry);
    connect(m_upgrade, &QPushButton::clicked, this, &CDlgUpgradeFirmware::OnUpgradeClicked);

    // The task gets its receiver before the timer starts. Detection then runs 300 ms later from
    // the event loop rather than inside the constructor.
    m_task->Setup(this, mgmt);
    m_detectTimer = new QTimer(this);
    m_detectTimer->setSingleShot(true);
    connect(m_detectTimer, &QTimer::timeout, this, &CDlgUpgradeFirmware::OnDetectTimer);
    m_detectTimer->start(kDetectTimerMs);
}

CDlgUpgradeFirmware::~CDlgUpgradeFirmware() {
    // The task joins its workers before this object (their message receiver) goes.
    m_task.reset();
}

void CDlgUpgradeFirmware::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x55, 0x55, 0x66));
    p.setBrush(QColor(0x26, 0x27, 0x33, 0xF2));
    // The half-pixel inset keeps the 1 px border inside the widget, so its edges are not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void CDlgUpgradeFirmware::ShowMessage(const QString& text, bool error) {
    // Every call sets the colour again, so an info message shown after an error loses the error
    // colour.
    const char* color = error ? kErrorColor : kInfoColor;
    m_msg->setProperty("colorText", QString::fromLatin1(color));
    m_msg->setStyleSheet(QStringLiteral("color:%1;").arg(CssColor(color)));
    m_msg->setText(text);
    m_msg->show();
}

void CDlgUpgradeFirmware::SetExtendTop(QLabel* label, int pixels) {
    label->setProperty("extend_top", pixels);
    label->setContentsMargins(0, pixels, 0, 0);
}

void CDlgUpgradeFirmware::SetStatusLine(const QString& text) {
    m_currentAction->setText(text);
    m_currentAction->show();
}

void CDlgUpgradeFirmware::SetProgress(int value) {
    m_progress->setValue(value);
    m_progress->show();
}

void CDlgUpgradeFirmware::OnDetectTimer() {
    m_detectTimer->stop();
    // The update check starts only when detection found the card and read its versions.
    if (Detect()) StartUpdateCheck();
}

bool CDlgUpgradeFirmware::Detect() {
    m_msg->hide();
    m_retry->hide();
    // State 1 is set before anything can fail, so Retry after a failed detection runs Detect
    // again.
    m_state = 1;
    SetStatusLine(Tr("正在准备..."));
    m_progress->setRange(0, 100);
    SetProgress(0);
    const bool connected = m_task->IsCardConnected();
    if (connected && m_task->ReadDeviceVersions()) {
        m_state = 2;
        return true;
    }
    SetStatusLine(Tr("正在检测设备..."));
    const QString message = m_task->Message();
    // With no card, the fixed "not connected" text is shown instead of the task's message.
    // Otherwise the task's own message explains why the version read failed.
    ShowMessage(!connected ? Tr("未连接设备，请先连接设备") : message, true);
    m_retry->show();
    return false;
}

void CDlgUpgradeFirmware::StartUpdateCheck() {
    m_state = 3;
    SetStatusLine(Tr("正在连接服务器..."));
    SetProgress(15);
    // The task's message is cleared before each step, so a later failure shows only that step's
    // reason.
    m_task->ClearMessage();
    m_task->StartUpdateCheck();
}

void CDlgUpgradeFirmware::OnCheckSucceeded() {
    // States 5 and 6 are overwritten at once, because StartDownload sets 7; Retry after the
    // download has started therefore works from state 7.
    m_state = 5;
    SetStatusLine(Tr("正在获取服务器固件版本信息..."));
    m_retry->hide();
    m_upgrade->hide();
    m_state = 6;
    StartDownload();
}

void CDlgUpgradeFirmware::StartDownload() {
    m_state = 7;
    SetStatusLine(Tr("正在下载固件文件..."));
    SetProgress(50);
    m_task->ClearMessage();
    m_task->StartDownload();
}

void CDlgUpgradeFirmware::OnUpgradeClicked() {
    const QString caption = Tr("注意事项");
    const QString text = Tr(
        "1.升级固件有损坏设备的风险,请慎重升级。       \n2.升级时请勿拔出设备,请勿移动设备或碰触USB线。\n"
        "3.升级时电脑不能插入两个及两个以上声卡。      \n4.升级过程中请勿关闭固件升级窗口。\t\t        \n");
    // Only OK starts the upgrade. Without a hook, the box's default button is Cancel.
    bool ok = false;
    if (Hook()) {
        ok = Hook()(this, caption, text);
    } else {
        ok = QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Cancel) == QMessageBox::Ok;
    }
    if (ok) StartUpgrade();
}

void CDlgUpgradeFirmware::StartUpgrade() {
    // State 17 makes Retry restart the whole upgrade. The range is reset because a status 29 may
    // have changed it.
    m_state = 17;
    ShowMessage(Tr("1.请勿拔出设备，请勿移动设备或碰触USB线。\n2.升级时电脑不能插入两个及两个以上声卡。 \n"
                   "3.升级过程中请勿关闭固件升级窗口。\t     \n"),
                false);
    m_retry->hide();
    m_upgrade->hide();
    SetStatusLine(Tr("正在检测升级条件..."));
    m_progress->setRange(0, 100);
    SetProgress(0);
    m_task->ClearMessage();
    m_task->StartUpgrade();
}

// Restarts the step that m_state names. State 1 reruns detection and then the check, 3 the check,
// 5 the download through OnCheckSucceeded, 7 and 11 the download, and 17 the upgrade. In any other
// state, such as 2, 8, 12 or 18, only the message, the button and the progress are reset.
void CDlgUpgradeFirmware::OnRetry() {
    m_msg->hide();
    m_retry->hide();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    switch (m_state) {
        case 1:
            if (Detect()) StartUpdateCheck();
            break;
        case 3:
            StartUpdateCheck();
            break;
        case 5:
            OnCheckSucceeded();
            break;
        case 7:
        case 11:
            StartDownload();
            break;
        case 17:
            StartUpgrade();
            break;
        default:
            break;
    }
}

// Stage 1 is the update check: progress goes to 60 either way, and the download follows on
// success. Stage 2 ends in the version display on success, and stage 3 is the upgrade result. Any
// other stage is ignored.
void CDlgUpgradeFirmware::OnStage(int stage, bool ok) {
    switch (stage) {
        case 1:
            SetProgress(60);
            if (ok) {
                OnCheckSucceeded();
            } else {
                ShowStageFailure();
            }
            break;
        case 2:
            if (ok) {
                ShowVersions();
            } else {
                ShowStageFailure();
            }
            break;
        case 3:
            m_retry->hide();
            m_upgrade->hide();
            if (ok) {
                ShowUpgradeDone();
            } else {
                ShowUpgradeFailed();
            }
            break;
        default:
            break;
    }
}

void CDlgUpgradeFirmware::ShowStageFailure() {
    ShowMessage(m_task->Message(), true);
    m_retry->show();
    m_upgrade->hide();
}

void CDlgUpgradeFirmware::ShowVersions() {
    // State 8 has no Retry target; from here only the upgrade button moves on.
    m_state = 8;
    m_progress->setValue(100);
    if (m_task->UpgradeOffered()) {
        ShowMessage(Tr("当前固件版本：%1\n当前硬件版本：%2\n最新固件版本：%3\n\n%4")
                        .arg(m_task->FirmwareVersion(), m_task->HardwareVersion(), m_task->LatestVersion(),
                             Tr("点击“立即升级”按钮开始升级")),
                    false);
        m_upgrade->show();
    } else {
        ShowMessage(Tr("当前固件版本：%1                  "
                       "当前硬件版本：%2\n最新固件版本：%3\n\n固件已经是最新")
                        .arg(m_task->FirmwareVersion(), m_task->HardwareVersion(), m_task->LatestVersion()),
                    false);
        m_upgrade->hide();
    }
    m_retry->hide();
    m_currentAction->hide();
    m_progress->hide();
}

void CDlgUpgradeFirmware::ShowUpgradeDone() {
    ShowMessage(Tr("升级完成，请拔掉声卡设备的USB，然后重新插上USB，重启声卡设备。"), false);
    SetExtendTop(m_msg, 30);
    m_msg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_msg->setProperty("align", QStringLiteral("left"));
    m_currentAction->hide();
    m_progress->hide();
    // State 18 has no Retry target, so the finished dialog can only be closed.
    m_state = 18;
}

void CDlgUpgradeFirmware::ShowUpgradeFailed() {
    const QString message = m_task->Message();
    // An empty task message leaves the previous text in place.
    if (!message.isEmpty()) ShowMessage(message, true);
    // When the task allows it, only Retry is offered. m_state is still 17, so Retry runs
    // StartUpgrade again.
    if (m_task->RetryAllowed()) {
        m_retry->show();
        return;
    }
    m_progress->hide();
    // Measured in bytes of the narrow text, as the layout's two-line limit was: the no-step
    // message (20 characters) must move both texts down too.
    if (message.toUtf8().size() > 23) {
        SetExtendTop(m_msg, 10);
        SetExtendTop(m_currentAction, 10);
    }
    QStringList lines{Tr("为了避免损坏设备，请您不要拔出设备，先关闭“固件升级”对话框后，"),
                      Tr("在主菜单中点击菜单项“固件升级”尝试重新升级。"),
                      Tr("如果因为升级固件失败造成设备损坏，请联系我们解决。")};
    if (!m_servicePhone.isEmpty()) lines << Tr("客服电话：%1").arg(m_servicePhone);
    SetStatusLine(lines.join(QLatin1Char('\n')));
}

void CDlgUpgradeFirmware::OnStatus(int code, int value) {
    if (code < kFirstCardStatus) {
        OnPackageStatus(code);
    } else {
        OnCardStatus(code, value);
    }
}

void CDlgUpgradeFirmware::OnPackageStatus(int code) {
    switch (code) {
        case 3:
            SetStatusLine(Tr("准备升级固件..."));
            break;
        case 7:
            SetStatusLine(Tr("正在下载固件文件..."));
            break;
        case 8:
            SetProgress(70);
            break;
        case 9:
            SetStatusLine(Tr("正在校验文件..."));
            SetProgress(75);
            break;
        case 11:
            SetStatusLine(Tr("正在解压文件..."));
            // State 11 lets Retry restart the download after a failed unpack.
            m_state = 11;
            SetProgress(80);
            break;
        case 12:
            // State 12 has no Retry target.
            m_state = 12;
            break;
        case 13:
            SetStatusLine(Tr("解析升级步骤..."));
            SetProgress(90);
            break;
        case 15:
            SetStatusLine(Tr("读取固件文件..."));
            SetProgress(95);
            break;
        default:
            break;
    }
}

void CDlgUpgradeFirmware::OnCardStatus(int code, int value) {
    // An index outside the list gives an empty version, so the text shows "V" with nothing after
    // it.
    auto stepVersion = [](const std::vector<FirmwareStep>& list, int i) {
        return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].version : QString();
    };
    const auto& steps = m_task->Package().FirmwareSteps();
    const auto& flash = m_task->Package().FlashSteps();
    switch (code) {
        case 21:
            SetStatusLine(Tr("正在连接设备..."));
            SetProgress(0);
            break;
        case 22:
            SetStatusLine(Tr("正在写入固件V%1...").arg(stepVersion(steps, value)));
            SetProgress(0);
            break;
        case 23:
            SetStatusLine(Tr("正在检查固件写入是否正确..."));
            // Adds 55 to the current value, so from 0 the bar shows 55. A second check would ask
            // for 110, which QProgressBar ignores while the range is 0–100.
            SetProgress(m_progress->value() + 55);
            break;
        case 24:
            SetStatusLine(Tr("固件V%1写入出错，正在准备重新写入...").arg(stepVersion(steps, value)));
            break;
        case 25:
            SetStatusLine(Tr("设备无应答，无法检查固件写入是否正确..."));
            break;
        case 26:
            SetStatusLine(Tr("固件写入失败，已重试3次..."));
            break;
        case 27:
            SetStatusLine(Tr("正在写入FalshV%1...").arg(stepVersion(flash, value)));
            // Flash step 0 shows 20 and step 2 shows 50.
            SetProgress(value * 15 + 20);
            break;
        case 28:
            SetStatusLine(Tr("FalshV%1写入出错").arg(stepVersion(flash, value)));
            break;
        case 29:
            // From here the bar counts from 0 to value, and status 30 sets absolute positions. The
            // range stays until Detect, StartUpgrade or OnRetry sets 0–100 again.
            m_progress->setRange(0, value);
            SetProgress(0);
            break;
        case 30:
            SetProgress(value);
            break;
        default:
            break;
    }
}

bool CDlgUpgradeFirmware::event(QEvent* e) {
    // Stage and status messages are consumed here. Any other window message is reported as
    // unhandled and does not reach QDialog::event.
    if (e->type() == WindowMessageEvent::Type()) {
        const auto* msg = static_cast<WindowMessageEvent*>(e);
        if (msg->Message() == kMsgUpgradeStage) {
            OnStage(static_cast<int>(msg->WParam()), msg->LParam() != 0);
            return true;
        }
        if (msg->Message() == kMsgUpgradeStatus) {
            OnStatus(static_cast<int>(msg->WParam()), static_cast<int>(msg->LParam()));
            return true;
        }
        return false;
    }
    return QDialog::event(e);
}

}  // namespace k9
