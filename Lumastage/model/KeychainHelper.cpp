#include "KeychainHelper.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

namespace {

QKeychain::Error runToEnd(QKeychain::Job &job, const QString &account)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

std::optional<QString> KeychainHelper::load(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    if (runToEnd(job, account) != QKeychain::NoError)
        return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(job.binaryData());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool KeychainHelper::save(const QString &value, const QString &service, const QString &account)
{
    QKeychain::WritePasswordJob job(service);
    job.setTextData(value);
    return runToEnd(job, account) == QKeychain::NoError;
}

bool KeychainHelper::deleteItem(const QString &service, const QString &account)
{
    // The Secret Service reports success for removing nothing, so ask first whether there is an item.
    QKeychain::ReadPasswordJob probe(service);
    if (runToEnd(probe, account) != QKeychain::NoError)
        return false;

    QKeychain::DeletePasswordJob job(service);
    return runToEnd(job, account) == QKeychain::NoError;
}
