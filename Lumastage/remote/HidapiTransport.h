// HID access through hidapi's hidraw backend (Linux), for the Stream Deck driver.
#pragma once

#include "HidTransport.h"

class HidapiTransport : public HidTransport {
public:
    HidapiTransport();
    ~HidapiTransport() override;
    HidapiTransport(const HidapiTransport &) = delete;
    HidapiTransport &operator=(const HidapiTransport &) = delete;

    QList<HidDeviceInfo> enumerate(int vendorID) override;
    // hidraw has no exclusive open: both modes open the node for reading and writing.
    HidOpenResult open(const HidDeviceInfo &device, HidOpenMode mode) override;
};
