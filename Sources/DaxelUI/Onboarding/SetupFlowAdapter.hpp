#pragma once
// The setup flow's model as the setup window's views read and edit it.

#include "DaxelUI/AppKit/ObservedAdapter.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/SetupFlowModel.hpp"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace daxel::ui {

class SetupFlowAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool setupStage READ setupStage NOTIFY stageChanged)
    Q_PROPERTY(bool signUpMode READ signUpMode WRITE setSignUpMode NOTIFY modeChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY firstNameChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY lastNameChanged)
    Q_PROPERTY(bool isGoogleWaiting READ isGoogleWaiting NOTIFY googleWaitingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    Q_PROPERTY(QString permissionTitle READ permissionTitle NOTIFY accountChanged)
    Q_PROPERTY(bool showsSignOut READ showsSignOut NOTIFY accountChanged)
    Q_PROPERTY(bool isAccessibilityTrusted READ isAccessibilityTrusted NOTIFY accessibilityChanged)
    Q_PROPERTY(bool isInputMonitoringGranted READ isInputMonitoringGranted NOTIFY inputMonitoringChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing NOTIFY finishingChanged)
    Q_PROPERTY(QString accessibilityNote READ accessibilityNote NOTIFY accessibilityChanged)
    Q_PROPERTY(QString unavailableNote READ unavailableNote CONSTANT)
    Q_PROPERTY(QString dictationDetail READ dictationDetail CONSTANT)

public:
    explicit SetupFlowAdapter(std::shared_ptr<SetupFlowModel> model, QObject* parent = nullptr);

    bool setupStage() const { return *model_->stage() == SetupFlowModel::Stage::setup; }
    bool signUpMode() const { return *model_->mode() == SetupFlowModel::FormMode::signUp; }
    void setSignUpMode(bool signUp);
    QString email() const { return text(model_->email()); }
    void setEmail(const QString& text) { model_->setEmail(text.toStdString()); }
    QString password() const { return text(model_->password()); }
    void setPassword(const QString& text) { model_->setPassword(text.toStdString()); }
    QString firstName() const { return text(model_->firstName()); }
    void setFirstName(const QString& text) { model_->setFirstName(text.toStdString()); }
    QString lastName() const { return text(model_->lastName()); }
    void setLastName(const QString& text) { model_->setLastName(text.toStdString()); }
    bool isGoogleWaiting() const { return *model_->isGoogleWaiting(); }
    QString error() const { return displayQString(model_->error()->value_or("")); }
    bool hasError() const { return model_->error()->has_value(); }
    QString notice() const { return displayQString(model_->notice()->value_or("")); }
    bool hasNotice() const { return model_->notice()->has_value(); }
    bool canSubmit() const { return model_->canSubmit(); }
    bool isAvailable() const { return model_->isAvailable(); }
    QString permissionTitle() const;
    bool showsSignOut() const { return model_->showsSignOut(); }
    bool isAccessibilityTrusted() const { return *model_->isAccessibilityTrusted(); }
    bool isInputMonitoringGranted() const { return *model_->isInputMonitoringGranted(); }
    bool isFinishing() const { return *model_->isFinishing(); }
    QString accessibilityNote() const;
    QString unavailableNote() const;
    /// The dictation card's text, naming the key dictation watches.
    QString dictationDetail() const;

    Q_INVOKABLE void start() { model_->start(); }
    Q_INVOKABLE void submit() { model_->submit(); }
    /// The browser button: cancels a waiting sign-in, else starts one.
    Q_INVOKABLE void pressGoogle();
    Q_INVOKABLE void forgotPassword() { model_->forgotPassword(); }
    Q_INVOKABLE void signOut() { model_->signOut(); }
    Q_INVOKABLE void requestAccessibility() { model_->requestAccessibility(); }
    Q_INVOKABLE void requestInputMonitoring() { model_->requestInputMonitoring(); }
    Q_INVOKABLE void finish() { model_->finish(); }

Q_SIGNALS:
    void stageChanged();
    void modeChanged();
    void emailChanged();
    void passwordChanged();
    void firstNameChanged();
    void lastNameChanged();
    void googleWaitingChanged();
    void errorChanged();
    void noticeChanged();
    void canSubmitChanged();
    void accountChanged();
    void accessibilityChanged();
    void inputMonitoringChanged();
    void finishingChanged();

private:
    static QString text(const Observed<std::string>& field) { return QString::fromStdString(*field); }

    std::shared_ptr<SetupFlowModel> model_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
