; Mirel's own code: where her base character loads the value of each step (100), Mirel loads 150.
; Installed only while Mirel plays; against her own base character it runs on her side only.
func stronger_step
    mov eax, 150
end

855e00 = stronger_step
