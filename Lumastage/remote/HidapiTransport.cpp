/*
 * Adapts hidapi to the HidTransport and HidDevice interfaces. enumerate copies hidapi's device
 * list into HidDeviceInfo values, and open turns a device path into an owned HidapiDevice. That
 * device maps hidapi's byte counts onto statuses of 0 or an errno code, and maps its timed reads
 * onto HidReadResult cases. hid_init and hid_exit bracket the transport's lifetime, so hidapi
 * stays set up for as long as the transport exists.
 */
#include "HidapiTransport.h"

#include <cerrno>
#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

namespace {

QString fromWide(const wchar_t *text)
{
    // hidapi leaves a text field null when the device gives none; a null field becomes an empty
    // QString.
    return text ? QString::fromWCharArray(text) : QString();
}

class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(hid_device *handle) : m_handle(handle) {}
    // Owns the handle from open and closes it exactly once here, which is why copying is deleted.
    ~HidapiDevice() override { hid_close(m_handle); }
    HidapiDevice(const HidapiDevice &) = delete;
    HidapiDevice &operator=(const HidapiDevice &) = delete;

    int sendOutputReport(const QByteArray &report) override
    {
        const int written = hid_write(m_handle, reinterpret_cast<const unsigned char *>(report.constData()),
                                      size_t(report.size()));
        // hid_write gives -1 on failure, which never equals a report size, so any short or failed
        // write yields errno, or EIO when errno is 0.
        return written == report.size() ? 0 : errorCode();
    }

    int sendFeatureReport(const QByteArray &report) override
    {
        const int written = hid_send_feature_report(
            m_handle, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size()));
        return written == report.size() ? 0 : errorCode();
    }

    HidReadResult read(int maxLengthBytes, int timeoutMs) override
    {
        QByteArray buffer(maxLengthBytes, '\0');
        const int count = hid_read_timeout(m_handle, reinterpret_cast<unsigned char *>(buffer.data()),
                                           size_t(maxLengthBytes), timeoutMs);
        // A negative count is an error, and zero means nothing arrived within timeoutMs. Otherwise
        // the buffer, sized for the longest report, is cut to the bytes read: 512 asked and 32
        // read leaves 32 bytes.
        if (count < 0)
            return {HidReadResult::Status::failed, {}};
        if (count == 0)
            return {HidReadResult::Status::timedOut, {}};
        buffer.truncate(count);
        return {HidReadResult::Status::report, buffer};
    }

private:
    // hidapi keeps only a text; errno still holds the system's code of the failed call.
    static int errorCode() { return errno != 0 ? errno : EIO; }

    hid_device *m_handle = nullptr;
};

} // namespace

HidapiTransport::HidapiTransport()
{
    hid_init();
}

HidapiTransport::~HidapiTransport()
{
    hid_exit();
}

QList<HidDeviceInfo> HidapiTransport::enumerate(int vendorID)
{
    QList<HidDeviceInfo> devices;
    // A product id of 0 matches every product of the vendor; each entry is copied into Qt values
    // before the list is freed.
    hid_device_info *list = hid_enumerate(static_cast<unsigned short>(vendorID), 0);
    for (const hid_device_info *entry = list; entry; entry = entry->next) {
        devices.append(HidDeviceInfo{QString::fromLocal8Bit(entry->path), entry->vendor_id, entry->product_id,
                                     fromWide(entry->serial_number)});
    }
    hid_free_enumeration(list);
    return devices;
}

HidOpenResult HidapiTransport::open(const HidDeviceInfo &device, HidOpenMode)
{
    const QByteArray path = device.path.toLocal8Bit();
    errno = 0;
    if (hid_device *handle = hid_open_path(path.constData()))
        return {std::make_unique<HidapiDevice>(handle), 0, false};

    // hidapi reports a failed open as text only: open the node once more to learn why.
    int code = EIO;
    // The node is only opened and closed again, so that errno names the cause.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    else
        code = errno;
    // The third field flags a permission failure (EACCES or EPERM). When the plain open succeeds,
    // the cause stays unknown and EIO is returned.
    return {nullptr, code, code == EACCES || code == EPERM};
}
