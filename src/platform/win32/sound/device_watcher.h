// Hears of changes to the system's sound devices. Windows calls it on threads of its own.
#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>
#include <string>

class DeviceWatcher final : public IMMNotificationClient {
public:
    // Starts afresh with the device in use. Call it while no notification can arrive.
    void Watch(std::wstring deviceId) {
        deviceId_ = std::move(deviceId);
        restartWanted = deviceLost = false;
    }

    HRESULT WINAPI OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        if (flow == eRender && role == eMultimedia) restartWanted = true;
        return S_OK;
    }

    HRESULT WINAPI OnDeviceStateChanged(LPCWSTR deviceId, DWORD state) override {
        if (deviceId && deviceId_ == deviceId) (state == DEVICE_STATE_ACTIVE ? restartWanted : deviceLost) = true;
        return S_OK;
    }

    HRESULT WINAPI OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT WINAPI OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT WINAPI OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

    HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
        *object = id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient) ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // It lives as long as the program, whatever the count.
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override { return --references_; }

    std::atomic<bool> restartWanted = false;
    std::atomic<bool> deviceLost = false;

private:
    std::wstring deviceId_;
    std::atomic<ULONG> references_ = 1;
};
