// The USB HID access the Stream Deck driver needs: find devices by vendor, open one, send and read reports.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct HidDeviceInfo {
    // Identifies the device for as long as it stays plugged in (a hidraw node on Linux).
    QString path;
    int vendorID = 0;
    int productID = 0;
    // Empty when the device has none.
    QString serialNumber;
};

enum class HidOpenMode { exclusive, shared };

struct HidReadResult {
    enum class Status { report, timedOut, failed };
    Status status = Status::timedOut;
    // The report as delivered, report id in byte 0.
    QByteArray report;
};

// One open device. Reads and writes may come from one worker thread while nothing else uses the device.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // The report id is byte 0 of the buffer. Each returns 0 on success, else a nonzero error code.
    virtual int sendOutputReport(const QByteArray &report) = 0;
    virtual int sendFeatureReport(const QByteArray &report) = 0;
    // Waits at most timeoutMs for one input report of at most maxLengthBytes.
    virtual HidReadResult read(int maxLengthBytes, int timeoutMs) = 0;
};

struct HidOpenResult {
    std::unique_ptr<HidDevice> device;
    // Nonzero when the device could not be opened.
    int errorCode = 0;
    // The system refused access to the device node (no rule grants it to this user).
    bool permissionDenied = false;
};

class HidTransport {
public:
    virtual ~HidTransport() = default;
    // The devices attached now with this vendor id.
    virtual QList<HidDeviceInfo> enumerate(int vendorID) = 0;
    virtual HidOpenResult open(const HidDeviceInfo &device, HidOpenMode mode) = 0;
};
