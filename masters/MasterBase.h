#pragma once
// What every catalogue master owns alike: the two sides' catalogues, the
// side a command meant for the installed version runs on, the release of
// both at the end of a run, and the one undo of a command whose save failed.
#include "database/DatFilePath.h"
#include "workbench/MasterContext.h"
#include "workbench/ObjectList.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What a command changed in memory, put back last change first when its
// save fails; the objects keep their addresses, so the nodes that carry
// them stay valid.
class TCommandUndo {
public:
    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }

    // A value snapshot of the object taken now, put back into the same
    // object; restore puts a kept copy back where Assign alone does not.
    template <class T>
    void Snapshot(T& object)
    {
        Snapshot(object, [](T& target, const T& saved) { target.Assign(saved); });
    }
    template <class T, class Restore>
    void Snapshot(T& object, Restore restore)
    {
        Snapshot(
            object, [](T& copy, const T& source) { copy.Assign(source); }, restore);
    }
    // capture takes the copy where a part of the object is not put back.
    template <class T, class Capture, class Restore>
    void Snapshot(T& object, Capture capture, Restore restore)
    {
        auto saved = std::make_shared<T>();
        capture(*saved, object);
        Add([&object, saved, restore] { restore(object, *saved); });
    }

    // A copy of an object that cannot be assigned whole, made by its copy
    // constructor; restore puts back what a command may change.
    template <class T, class Restore>
    void SnapshotCopy(T& object, Restore restore)
    {
        auto saved = std::make_shared<const T>(object);
        Add([&object, saved, restore] { restore(object, *saved); });
    }

    bool Empty() const { return m_steps.empty(); }
    void Clear() { m_steps.clear(); }
    void Run()
    {
        auto steps = std::move(m_steps);
        m_steps.clear();
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            (*it)();
    }

    // Runs the save; a save that throws puts the changes back and passes
    // the error on.
    template <class Save>
    void SaveOrUndo(Save&& save)
    {
        try {
            std::forward<Save>(save)();
        } catch (...) {
            Run();
            throw;
        }
    }

private:
    std::vector<std::function<void()>> m_steps;
};

// The new and the installed catalogue of a run.
template <class TMan>
class TMasterSides {
protected:
    // The catalogue of a side; a command meant for the installed side runs
    // on the new one after the sides were swapped.
    TMan* Side(const IMasterContext& run, bool installed) const
    {
        return installed != run.SidesAreSwapped() ? m_curMan.get() : m_newMan.get();
    }
    TMan* CurMan(const IMasterContext& run) const { return Side(run, true); }

    // A fresh, empty catalogue for the side being loaded.
    template <class... Args>
    TMan& OpenSide(bool installed, Args&&... args)
    {
        auto& man = installed ? m_curMan : m_newMan;
        man = std::make_unique<TMan>(std::forward<Args>(args)...);
        return *man;
    }

    bool SidesOpen() const { return m_curMan || m_newMan; }

    // The lists and the trees point into the catalogues: they are emptied
    // before both catalogues go. A configuration's DAT paths go with them.
    void ReleaseSides(IMasterContext& run)
    {
        if (SidesOpen() && m_curIsConfiguration)
            FreeDatFilePaths();
        for (TObjectList* list : {run.ObjectsOf(false), run.ObjectsOf(true)})
            if (list)
                list->Clear();
        m_curMan.reset();
        m_newMan.reset();
        m_retired.clear();
        m_curIsConfiguration = false;
    }

    // Elements taken out of the installed descriptions: tree nodes and undo
    // steps may still point at them, so they live until the run ends.
    template <class T>
    void Retire(std::unique_ptr<T> item)
    {
        if (item)
            m_retired.push_back(std::shared_ptr<T>(std::move(item)));
    }
    void Retire(std::shared_ptr<void> item) { m_retired.push_back(std::move(item)); }

    std::unique_ptr<TMan> m_newMan;
    std::unique_ptr<TMan> m_curMan;
    // The installed side is a configuration read through its DAT paths.
    bool m_curIsConfiguration = false;

private:
    std::vector<std::shared_ptr<void>> m_retired;
};

// The installed object a command works on, as the command found it: a save
// under a changed stored name reads the old names from the copy, and a
// command that failed after changing the object puts the copy back.
template <class TInfo, class TCopy>
class TCommandObject {
public:
    void Remember(TInfo* info)
    {
        Forget();
        m_object = info;
        if (!info)
            return;
        auto before = std::make_shared<TCopy>(*info);
        m_before = before;
        m_undo.Add([info, before] { info->Assign(*before); });
    }
    // The command changed the object.
    void Touch() { m_changed = true; }
    TInfo* Object() const { return m_object; }
    TCopy* Before() const { return m_before.get(); }
    // Puts back the object the failed command changed; null when it changed none.
    TInfo* PutBack()
    {
        if (!m_changed || m_undo.Empty())
            return nullptr;
        m_changed = false;
        m_undo.Run();
        return m_object;
    }
    void Forget()
    {
        m_undo.Clear();
        m_object = nullptr;
        m_before.reset();
        m_changed = false;
    }

private:
    TCommandUndo m_undo;
    TInfo* m_object = nullptr;
    std::shared_ptr<TCopy> m_before;
    bool m_changed = false;
};
