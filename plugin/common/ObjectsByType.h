// Objects kept by their type, one of each, for an owner in a low layer
// that holds what higher layers define: the application object keeps what
// the dialogs remember for the life of the process, a run keeps the caches
// of the operations it runs. Each object is made (value-initialised) the
// first time it is asked for, and destroyed with its owner. Asking is safe
// from several threads; using an object is as safe as its type makes it.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

class CObjectsByType {
 public:
  CObjectsByType() = default;
  CObjectsByType(const CObjectsByType&) = delete;
  CObjectsByType& operator=(const CObjectsByType&) = delete;

  // The owner's object of type T; a type names one thing kept (give a
  // value of a common type, such as a folder's path, a type of its own).
  template <class T>
  T& Get() {
    std::lock_guard<std::mutex> lock(m_guard);
    std::shared_ptr<void>& object = m_objects[std::type_index(typeid(T))];
    if (!object) object = std::make_shared<T>();
    return *static_cast<T*>(object.get());
  }

 private:
  std::mutex m_guard;
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_objects;
};
